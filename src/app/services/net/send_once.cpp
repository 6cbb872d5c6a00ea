/*
 * Serves a request body from a wrapped device and notes when its last byte has been read; from
 * then on seek() refuses any position before the end.
 */
#include "app/services/net/send_once.h"

#include <QBuffer>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSendOnce, "corvane.sendonce", QtInfoMsg)

namespace {

std::shared_ptr<QIODevice> bufferOver(QByteArray bytes)
{
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(std::move(bytes));
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

} // namespace

SendOnceDevice::SendOnceDevice(QByteArray bytes, QObject *parent)
    : SendOnceDevice(bufferOver(std::move(bytes)), parent)
{
}

SendOnceDevice::SendOnceDevice(std::shared_ptr<QIODevice> body, QObject *parent)
    : QIODevice(parent)
    , m_body(std::move(body))
{
    m_body->seek(0);
    // Unbuffered, or QIODevice would read ahead and readData() would count bytes the caller has
    // not received.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

SendOnceDevice::~SendOnceDevice() = default;

bool SendOnceDevice::seek(qint64 pos)
{
    if (m_handedOutWhole && pos < size()) {
        m_resendRefused = true;
        qCInfo(lcSendOnce) << "A write's reply was lost after it was sent whole: not sending it again";
        return false;
    }
    return m_body->seek(pos) && QIODevice::seek(pos);
}

qint64 SendOnceDevice::readData(char *data, qint64 maxSize)
{
    const qint64 read = m_body->read(data, maxSize);
    // pos() moves only after this returns: with 10 bytes, a read of 4 at position 6 reaches 10 and
    // sets the flag.
    if (read >= 0 && pos() + read >= size())
        m_handedOutWhole = true;
    if (read == 0 && maxSize > 0 && pos() >= size())
        return -1;
    return read;
}
