#pragma once
// A pseudo-terminal pair for link tests: the code under test opens the slave
// path with a real QSerialPort; the test reads and writes the master end.

#include <QByteArray>
#include <QString>

class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }

    // Writes bytes to the master end (the code under test receives them).
    void write(const QByteArray &bytes);
    // Reads what the code under test wrote, waiting up to waitMs for the first
    // byte and then until the line has been quiet for quietMs. Events are
    // processed meanwhile, so a QSerialPort's queued writes go out.
    QByteArray read(int waitMs = 200, int quietMs = 20);
    // Reads exactly n bytes or whatever arrived within waitMs.
    QByteArray readExactly(int n, int waitMs = 1000);
    // Discards everything pending.
    void drain();

private:
    QByteArray readNow();
    int master_ = -1;
    int slaveKeep_ = -1;
    QString slavePath_;
};
