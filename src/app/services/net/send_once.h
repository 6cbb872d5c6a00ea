#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>

// The body of a write, handed to the network layer so it goes out once.
//
// Qt's HTTP/1 client sends a request again, up to three times and whatever its method, when the
// connection ends before the reply's status line (QHttpNetworkConnectionChannel::handleUnexpectedEOF and
// _q_error in Qt 6.4): it rewinds the upload with reset() and writes it anew. A write whose reply was lost
// after the server carried it out would be carried out twice. This device lets a rewind through only while
// part of the body is still in our hands (the server cannot have acted on half a request); once every byte
// was handed out it refuses, and the reply ends with QNetworkReply::ContentReSendError instead.
class SendOnceDevice : public QIODevice {
    Q_OBJECT

public:
    // Over bytes held in memory, or over another seekable device (opened, read from its start).
    explicit SendOnceDevice(QByteArray bytes, QObject *parent = nullptr);
    explicit SendOnceDevice(std::shared_ptr<QIODevice> body, QObject *parent = nullptr);
    ~SendOnceDevice() override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_body->size(); }
    bool seek(qint64 pos) override;
    bool reset() override { return seek(0); }
    bool atEnd() const override { return pos() >= size(); }

    // Every byte left our hands: the server may hold the whole request and have acted on it.
    bool handedOutWhole() const { return m_handedOutWhole; }
    // A rewind was refused: the network layer wanted to send the request a second time.
    bool resendRefused() const { return m_resendRefused; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<QIODevice> m_body;
    bool m_handedOutWhole = false;
    bool m_resendRefused = false;
};
