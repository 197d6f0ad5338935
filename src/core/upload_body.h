#pragma once

#include "ordered_json.h"

#include <QFile>
#include <QIODevice>
#include <QString>
#include <memory>

// The body of an upload: a JSON object one of whose values is a local
// file's bytes as standard Base64, written while the network reads it, so
// memory stays flat whatever the file's size. Its length is known before
// the first byte is sent and it can be read again from any position (Qt
// rewinds a body to send it again). A file whose length changes while it
// is sent ends the read with a failure.
class Base64UploadBody : public QIODevice
{
    Q_OBJECT
public:
    // `object` has `fileKey` as its first key, holding the empty text; the
    // file's Base64 takes its place. Throws ApiError::fault when the file
    // cannot be opened.
    static std::unique_ptr<Base64UploadBody> open(const QString &path, const OrderedJson &object,
                                                  const QString &fileKey);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_prefix.size() + m_encodedSize + m_suffix.size(); }
    qint64 bytesAvailable() const override { return size() - pos() + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return pos() >= size(); }
    bool seek(qint64 pos) override;

    // Why reading stopped, when it did; empty otherwise.
    QString failure() const { return m_failure; }

    // The file's name as the server is told it: after the path's last "/".
    static QString fileNameOf(const QString &path);

signals:
    // Emitted once, when the file turned out to have changed.
    void failed();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    Base64UploadBody(QByteArray prefix, QByteArray suffix, const QString &path);
    qint64 readEncoded(char *data, qint64 offset, qint64 maxSize);
    void fail(const QString &why);

    QByteArray m_prefix;
    QByteArray m_suffix;
    QFile m_file;
    qint64 m_fileSize = 0;
    qint64 m_encodedSize = 0;
    QString m_failure;
};
