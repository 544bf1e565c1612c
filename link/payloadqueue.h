#pragma once
// The queue in which a link worker leaves received payload bytes for its owner.
// The owner takes exactly as many bytes off the front as each signal announced.

#include <QByteArray>
#include <QtGlobal>

namespace kivo {

class PayloadQueue
{
public:
    int size() const { return int(buf_.size() - head_); }
    bool isEmpty() const { return size() == 0; }
    quint8 at(int i) const { return quint8(buf_.at(head_ + i)); }
    quint8 first() const { return at(0); }

    void append(const quint8 *data, int n) { buf_.append(reinterpret_cast<const char *>(data), n); }
    void append(const QByteArray &bytes) { buf_.append(bytes); }

    // Copies up to n bytes from the front without removing them.
    QByteArray peek(int n) const { return buf_.mid(head_, qBound(0, n, size())); }
    // Removes up to n bytes from the front and returns them.
    QByteArray take(int n)
    {
        QByteArray out = peek(n);
        drop(n);
        return out;
    }
    // Removes up to n bytes from the front; never more than the queue holds.
    void drop(int n)
    {
        head_ += qBound(0, n, size());
        if (head_ == buf_.size()) {
            buf_.clear();
            head_ = 0;
        } else if (head_ > 4096 && head_ > buf_.size() / 2) {
            buf_.remove(0, head_);
            head_ = 0;
        }
    }
    void clear()
    {
        buf_.clear();
        head_ = 0;
    }

private:
    QByteArray buf_;
    int head_ = 0;
};

} // namespace kivo
