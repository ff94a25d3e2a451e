#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>

// A sequential in-memory device that misbehaves on purpose, standing in for a
// connection in framing tests: it can hand out its bytes in small pieces,
// report an error after a number of bytes, or end as a peer that closed the
// connection.
class TFaultyDevice : public QIODevice {
public:
    // Reads `input`; everything written is kept in Written().
    explicit TFaultyDevice(QByteArray input = {});

    // Reads and writes fail with an error once this many bytes went through.
    static std::unique_ptr<TFaultyDevice> FailsAfter(qint64 bytes, QByteArray input = {});
    // Every read returns at most one byte.
    static std::unique_ptr<TFaultyDevice> OneByteAtATime(QByteArray input);
    // The input ends after `bytes` of it, as a connection closed by the peer.
    static std::unique_ptr<TFaultyDevice> ClosesAfter(qint64 bytes, QByteArray input);

    void SetFailAfter(qint64 bytes) { FFailAfter = bytes; }
    void SetChunkSize(qint64 bytes) { FChunkSize = bytes; }
    void SetCloseAt(qint64 bytes) { FCloseAt = bytes; }

    const QByteArray& Written() const { return FWritten; }
    // Calls of readData that returned data.
    int Reads() const { return FReads; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    qint64 Room(qint64 want) const;

    QByteArray FInput;
    QByteArray FWritten;
    qint64 FRead = 0;
    qint64 FFailAfter = -1;
    qint64 FChunkSize = -1;
    qint64 FCloseAt = -1;
    int FReads = 0;
};
