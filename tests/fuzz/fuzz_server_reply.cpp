// What the update server and the boot loader hand the upgrade: reply bodies
// (version, release note, digest, "no" answers) and board-information records
// of every family.

#include "bootimage.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    const QString text = boot::bodyText(body);
    Q_UNUSED(text);
    const bool no = boot::isNoFirmwareReply(body);
    Q_UNUSED(no);
    const bool matches = boot::digestMatches(body, body.left(32));
    Q_UNUSED(matches);
    for (const char *family : {boot::kFamilyKivo, boot::kFamilyOld, boot::kFamilyDovad}) {
        const int n = boot::recordSize(QLatin1String(family));
        QByteArray record = body.left(n);
        record.resize(n);
        const boot::BoardInfo info = boot::decodeBoardInfo(QLatin1String(family),
                                                           reinterpret_cast<const quint8 *>(record.constData()));
        fuzz::require(!info.ok || !info.hwType.isEmpty(), "a decoded record names its hardware type");
        fuzz::require(boot::infoHex(record).size() == 2 * n, "two hex digits per record byte");
        boot::versionText(info.version);
    }
    return 0;
}
