// The first-generation receive path: bytes as reads from the port into the
// serial worker, payloads taken off as the owners take them. Checks the
// worker's promise: every announced payload is in the queue, and nothing is
// left behind.

#include "fuzzsupport.h"
#include "linkstate.h"
#include "serialworker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    kivo::portScanning = (data[0] & 1) != 0;  // with and without the signature check
    SerialWorker worker;
    QObject::connect(&worker, &SerialWorker::serialworkRebackData, [&worker](quint8 func, quint16 length) {
        if (func == 0x79 || func == 0x7A || func == SerialWorker::kSignatureFunc)
            return;  // announced without queued bytes
        fuzz::require(length > 0 && worker.rxPayload().size() >= length, "announced payload is queued");
        worker.rxPayload().drop(length);
    });
    fuzz::inReads(data + 1, size - 1, [&](const QByteArray &read) {
        worker.receiveBytes(read);
        worker.poll();  // the port is closed: replies are dropped
    });
    fuzz::require(worker.rxPayload().isEmpty(), "nothing left in the payload queue");
    return 0;
}
