// The backup file reader: any file contents. A file it takes holds only
// values the controls allow, and reads back the same after writing it again.

#include "autoturntable.h"
#include "backupfile.h"
#include "fuzzsupport.h"
#include "paramtable.h"

namespace {
// Any generation other than First is looked up in the second-generation tables.
params::ModelTable lookup(params::Generation generation, quint8 model)
{
    return generation == params::Generation::First ? gen1::modelTable(model) : gen2::modelTable(model);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const params::ModelTable zen = gen2::modelTable(0x21);
    // The bytes are read twice: once given the table for model 0x21, and once with the model table
    // looked up from the file itself.
    const params::BackupReadResult expected = params::BackupFile::read(bytes, lookup, &zen);
    const params::BackupReadResult any = params::BackupFile::read(bytes, lookup);
    fuzz::require(expected.ok() == expected.message.isEmpty(), "a refusal says why, a good file says nothing");
    if (expected.ok())
        fuzz::require(any.ok() && any.backup.block == expected.backup.block, "a file of the model is read alike");
    if (!any.ok())
        return 0;
    // The table is looked up again from the generation and model recorded in the file.
    const params::ModelTable t = lookup(any.backup.info.generation, any.backup.info.model);
    fuzz::require(any.backup.block.size() == t.blockSize, "the block has the model's size");
    const QByteArray again = params::BackupFile::write(t, any.backup.block, any.backup.info);
    const params::BackupReadResult reread = params::BackupFile::read(again, lookup, &t);
    // A write followed by a read must give back the same block.
    fuzz::require(reread.ok() && reread.backup.block == any.backup.block, "a file written again reads the same");
    // Only fields that differences reports with a right-hand value are checked; each of these
    // values must pass acceptsValue.
    for (const params::FieldDifference &d : params::BackupFile::differences(t, any.backup.block, QByteArray(t.blockSize, 0)))
        if (d.right)
            fuzz::require(params::acceptsValue(d.field, *d.right), "values shown are values the control allows");
    return 0;
}
