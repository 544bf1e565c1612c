#pragma once
// A simulated KIVO device on a pseudo-terminal: the assistant opens portPath()
// as its serial port and talks to a first- or second-generation gimbal, or to a
// boot loader, as if one were plugged in.
//
// DeviceSim is the transport and the observation point: it owns the pty, finds
// frames in the incoming bytes, records them for tests, answers the
// identification probe (with the configured faults) and hands every other frame
// to the personality handler, the class that plays the chosen device.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "linkframe.h"

namespace sim {

class PersonalityHandler;
class PtyPort;

enum class Personality {
    Gen1Gimbal,
    Gen2Gimbal,
    LoaderCurrent,  // boot loader answering the probe with 0xB1
    LoaderDovad,    // hand-controller boot loader answering with 0xC1
    LoaderOld       // old boot loader: answers with its 4-byte signature
};

// Byte orders a misbehaving boot loader sends during the transfer.
enum class LoaderHostile {
    None,
    SectionDoneEarly,  // 0x07 after the first block of a section that has more
    ResendFirst,       // 0x0A instead of 0x09 after the first block count
    DoubleNext,        // 09 09 in one write after the first block
    ResendForever,     // 0x0A after every block
};

struct SimConfig {
    Personality personality = Personality::Gen1Gimbal;
    // First generation: 0x12 Fern2, 0x21 Zen, 0x31 DuoA, 0x41 DuoB, 0x51 Orb,
    // also 0x61 and 0x71. Second generation: 0x12, 0x21, 0x51.
    quint8 typeCode = 0x12;
    bool lineRate = false;          // pace output at 115200 8N1 (11520 bytes/s)
    bool silent = false;            // never answer anything
    int wrongResponse = -1;         // >= 0: answer the probe with this byte instead
    QByteArray garbageBefore;       // bytes written before each answer to the probe
    QString nvFile;                 // non-volatile copy of the parameter block (empty: memory only)
    int monitorHz = 50;             // monitor stream rate while switched on
    int calibrationDelayMs = 2000;  // time until the 0x68 result after a calibration start
    QList<int> ignoredSystemSubCodes;  // first generation: 0x63 sub-codes neither answered nor carried out
    // Requests neither answered nor carried out: first-generation function
    // codes, second-generation 0x9A sub-codes (a firmware that does not know
    // them, or a request the test wants left pending).
    QList<int> ignoredCodes;
    // Edits the device answers but does not take: it keeps its old value (a
    // firmware that refuses a value, or a field it holds fixed). First-
    // generation function codes, second-generation 0x9A sub-codes.
    QList<int> unstoredCodes;
    // The gimbal starts tuned away from its factory values (power, deadband
    // and a few more), unless its non-volatile file holds a saved block: a
    // Default click then visibly changes it, and a restore brings it back.
    bool tuned = false;

    // Boot loaders: the board-information record they answer 0x06 with, and
    // the transfer's observation point and faults.
    int loaderType = -1;              // record type code; -1: 0x12 for a gimbal, 0x51 for the Dovad
    quint8 loaderVariant = 1;         // record offset 7 (compact models: 1 or 7)
    quint8 loaderImu = 0x31;          // record offset 38 while the IMU board answers
    quint8 loaderModules = 0x3E;      // boards that answer: bit 1 camera, 2 IMU, 3 pitch, 4 roll, 5 yaw
    quint32 loaderVersion = 1002003;  // 1.2.3
    QString loaderOut;                // file receiving the sections and the final word, as received
    int loaderBadBlock = 0;           // > 0: block N (counted from 1) is refused once as if its check failed
    int loaderSilentAfter = 0;        // > 0: the loader says nothing more after block N
    // Answer delays of a real loader's slow steps, in ms: erasing after the
    // block count, after a block, committing after the end byte, after the
    // final word.
    int loaderCountDelayMs = 0;
    int loaderBlockDelayMs = 0;
    int loaderEndDelayMs = 0;
    int loaderFinalDelayMs = 0;
    // A loader in the middle of a transfer keeps its state when the PC closes
    // and opens the port (a real one does): true. False: every open starts a
    // new session with the scan's probe.
    bool loaderKeepsState = false;
    LoaderHostile loaderHostile = LoaderHostile::None;

    bool orbSpan = false;           // second generation: report the OrbSpan variant
};

class DeviceSim : public QObject
{
    Q_OBJECT
public:
    // Records kept for observation are bounded; beyond these the oldest half is
    // dropped, so a simulator left running for hours does not grow without end.
    static constexpr int kMaxRecordedFrames = 20000;
    static constexpr int kMaxRecordedBytes = 4 * 1024 * 1024;

    // First-generation parameter block and information record sizes.
    static constexpr int kParamBlockSize = 274;
    static constexpr int kInfoRecordSize = 14;

    explicit DeviceSim(const SimConfig &cfg = {}, QObject *parent = nullptr);
    ~DeviceSim() override;

    const SimConfig &config() const { return cfg_; }
    // Changes which requests go unanswered from now on (see SimConfig).
    void setIgnoredCodes(const QList<int> &codes) { cfg_.ignoredCodes = codes; }
    void setUnstoredCodes(const QList<int> &codes) { cfg_.unstoredCodes = codes; }

    // Opens the pty pair (raw, no echo). Returns false on failure.
    bool start(QString *error = nullptr);
    // The slave path the assistant opens, e.g. /dev/pts/7.
    QString portPath() const;
    // Creates a symbolic link to portPath (an existing symbolic link there is
    // replaced, any other file is left alone and the call fails). The link is
    // removed when the simulator is destroyed.
    bool makeLink(const QString &linkPath);
    // Number of other parties that have the port open (-1: unknown).
    int peerCount() const;

    // Observation.
    struct Frame {
        quint8 kind;
        quint8 func;
        QByteArray payload;
        QByteArray raw;  // the frame as it came, check byte included
    };
    QList<Frame> received() const { return frames_; }
    void clearReceived();
    QByteArray rawReceived() const { return raw_; }

    // The first-generation parameter block (empty for personalities that have none).
    QByteArray paramBlock() const;
    void setParamBlock(const QByteArray &block);
    QByteArray nvBlock() const;
    // Factory block: every field of the parameter table holds a plausible value;
    // byte i of every area the table does not name holds i XOR 0xA5.
    static QByteArray defaultParamBlock();
    bool monitorOn() const;

    // The 14-byte information record 0x71 (empty for personalities without one).
    QByteArray infoRecord() const;
    void setInfoRecord(const QByteArray &record);
    void setInfo(quint8 cameraIndex, quint8 bootDelay, quint8 batteryPercent, quint32 firmware);
    void sendInfoRecord();
    static QByteArray makeInfoRecord(quint8 cameraIndex, quint8 bootDelay, quint8 batteryPercent,
                                     quint32 firmware);

    // Injection. kind is 0x55 (request, a device report) or 0x5F (answer).
    void sendFrame(quint8 kind, quint8 func, const QByteArray &payload);
    // Raw bytes; singleWrite puts them on the wire in one write.
    void writeRaw(const QByteArray &bytes, bool singleWrite = false);

    // The personality playing the device (the boot loaders' observation point).
    PersonalityHandler *personality() const { return personality_.get(); }
    // State of the frame receiver (0: between frames).
    int receiverState() const { return receiver_.state(); }

signals:
    void frameReceived(quint8 kind, quint8 func, QByteArray payload);

private:
    void onBytes(const QByteArray &bytes);
    void onFrame(const kivo::ReceivedFrame &f, quint8 check);
    void answerProbe();

    SimConfig cfg_;
    PtyPort *port_ = nullptr;
    std::unique_ptr<PersonalityHandler> personality_;
    kivo::FrameReceiver receiver_;
    QList<Frame> frames_;
    QByteArray raw_;
    QStringList links_;
};

// Helpers shared by the personalities and tests.
bool isProbe(const DeviceSim::Frame &f);

} // namespace sim
