#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>

// An application/x-www-form-urlencoded body over fields whose names and values are UTF-8 bytes, in the
// given order. Its size is known without writing it, and FormBodyDevice writes it as it is read, so a
// value of hundreds of MB (a Tally export) is sent without an encoded copy (up to three times its size).
class FormBody {
public:
    using Fields = QList<QPair<QByteArray, QByteArray>>;

    explicit FormBody(Fields fields);

    // The encoded size: a pass over the values, worth running off the GUI thread for a large one.
    qint64 size() const;
    // The whole encoded body at once (small forms).
    QByteArray encoded() const;
    const Fields &fields() const { return m_fields; }

    // A byte as the body writes it: kept, '+' for a space, or %XX.
    static bool keeps(unsigned char byte);

private:
    Fields m_fields;
};

// Reads a form body, encoding each piece when it is read. Seekable (an upload may be started again):
// a seek other than to the start walks the body from there.
class FormBodyDevice : public QIODevice {
    Q_OBJECT

public:
    // size: FormBody::size() of the same body (worked out beforehand, off the GUI thread).
    FormBodyDevice(FormBody body, qint64 size, QObject *parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool seek(qint64 pos) override;
    bool reset() override { return seek(0); }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Where the writing stands: the piece (name, '=', value, '&' of each field in turn), the byte within
    // it, and the tail of a %XX that did not fit the last read.
    void rewind();
    qint64 write(char *out, qint64 room);

    FormBody m_body;
    QList<QPair<const QByteArray *, bool>> m_pieces; // bytes, and whether they are encoded
    qint64 m_size = 0;
    qsizetype m_piece = 0;
    qsizetype m_offset = 0;
    QByteArray m_pending;
};
