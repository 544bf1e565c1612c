// The second-generation receive path, old-type frames included: bytes as
// reads from the port into the worker, payloads taken off as the console
// takes them. Checks that every announced payload is in the queue and that
// nothing is left behind.

#include "autoturnworker.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AutoturnWorker worker;
    QObject::connect(&worker, &AutoturnWorker::autoturnWorkRebackData, [&worker](quint8, quint16 length) {
        fuzz::require(worker.rxPayload().size() >= length, "announced payload is queued");
        worker.rxPayload().drop(length);
    });
    QObject::connect(&worker, &AutoturnWorker::autoturnWorkRebackOldTypeData, [](quint8, const QByteArray &array) {
        fuzz::require(array.size() <= 297, "an old-type frame fits a frame body");
    });
    fuzz::inReads(data, size, [&](const QByteArray &read) {
        worker.receiveBytes(read);
        worker.poll();  // the port is closed: nothing is written
    });
    fuzz::require(worker.rxPayload().isEmpty(), "nothing left in the payload queue");
    return 0;
}
