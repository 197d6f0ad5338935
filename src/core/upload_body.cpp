/*
 * Serves a JSON body as three stretches in a row: prefix, the file's Base64, suffix. open() cuts
 * the JSON at the file's slot and fixes all sizes; readData then finds the stretch for the current
 * position and lets readEncoded encode just the groups needed. Once fail() has recorded a reason,
 * every later read returns -1.
 */
#include "upload_body.h"

#include "api_error.h"

namespace {

// Whole groups of three bytes per step: their Base64 is exact on its own.
constexpr qint64 kGroupsPerStep = 16 * 1024;

ApiError fileFailure(const QString &what, const QString &path)
{
    return ApiError::fault(QStringLiteral("FileSystemException: %1, path = '%2'").arg(what, path));
}

} // namespace

Base64UploadBody::Base64UploadBody(QByteArray prefix, QByteArray suffix, const QString &path)
    : m_prefix(std::move(prefix))
    , m_suffix(std::move(suffix))
    , m_file(path)
{}

std::unique_ptr<Base64UploadBody> Base64UploadBody::open(const QString &path, const OrderedJson &object,
                                                         const QString &fileKey)
{
    // The object with the empty text in the file's place, cut where the text goes.
    const QByteArray whole = object.toJson();
    // For the key "file" the prefix is {"file":" and the suffix starts with the quote that closes
    // the value.
    const QByteArray opening = "{" + OrderedJson(fileKey).toJson() + ":\"";
    // The added quote checks that the value is empty as well as first; otherwise the cut would
    // fall in the wrong place.
    if (!whole.startsWith(opening + '"'))
        throw ApiError::fault(QStringLiteral("upload body without its file key first"));
    std::unique_ptr<Base64UploadBody> body(new Base64UploadBody(opening, whole.mid(opening.size()), path));
    // A pipe or similar is refused: it has no size to announce and cannot be read again from an
    // offset.
    if (!body->m_file.open(QIODevice::ReadOnly) || body->m_file.isSequential())
        throw fileFailure(QStringLiteral("Cannot open file (%1)").arg(body->m_file.errorString()), path);
    body->m_fileSize = body->m_file.size();
    // Three bytes become four characters, rounded up for padding: 4 bytes give (4 + 2) / 3 * 4 =
    // 8, and an empty file gives 0.
    body->m_encodedSize = (body->m_fileSize + 2) / 3 * 4;
    // Unbuffered, so nothing is read ahead and readData can take pos() as its starting point.
    body->QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return body;
}

QString Base64UploadBody::fileNameOf(const QString &path)
{
    // Without a "/" lastIndexOf gives -1, so the whole path is the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool Base64UploadBody::seek(qint64 pos)
{
    if (pos < 0 || pos > size())
        return false;
    return QIODevice::seek(pos);
}

void Base64UploadBody::fail(const QString &why)
{
    // The first reason is kept, and failed() is not emitted again.
    if (!m_failure.isEmpty())
        return;
    m_failure = why;
    setErrorString(why);
    emit failed();
}

qint64 Base64UploadBody::readEncoded(char *data, qint64 offset, qint64 maxSize)
{
    if (m_file.size() != m_fileSize) {
        fail(QStringLiteral("文件在上传过程中被修改: ") + fileNameOf(m_file.fileName()));
        return -1;
    }
    // Offset 6 with maxSize 5: group 1, skip 2, groups (2 + 5 + 3) / 4 = 2, so up to 6 bytes are
    // read from byte 3 and at most 5 of their characters, from the third on, are copied.
    const qint64 firstGroup = offset / 4;
    const qint64 skip = offset % 4;
    const qint64 groups = std::min(kGroupsPerStep, (skip + maxSize + 3) / 4);
    const qint64 start = firstGroup * 3;
    // Only the file's last group can be shorter than three bytes, so padding appears only at the
    // end.
    const qint64 length = std::min(groups * 3, m_fileSize - start);
    if (!m_file.seek(start)) {
        fail(QStringLiteral("无法读取文件: ") + fileNameOf(m_file.fileName()));
        return -1;
    }
    const QByteArray bytes = m_file.read(length);
    if (bytes.size() != length) {
        fail(QStringLiteral("文件在上传过程中被修改: ") + fileNameOf(m_file.fileName()));
        return -1;
    }
    const QByteArray encoded = bytes.toBase64();
    const qint64 count = std::min(maxSize, qint64(encoded.size()) - skip);
    memcpy(data, encoded.constData() + skip, size_t(count));
    return count;
}

qint64 Base64UploadBody::readData(char *data, qint64 maxSize)
{
    if (!m_failure.isEmpty())
        return -1;
    qint64 position = pos();
    qint64 done = 0;
    // One read may cross from one stretch into the next. QIODevice moves pos() only after readData
    // returns, hence the local position.
    while (done < maxSize && position < size()) {
        qint64 step = 0;
        const qint64 want = maxSize - done;
        if (position < m_prefix.size()) {
            step = std::min(want, qint64(m_prefix.size()) - position);
            memcpy(data + done, m_prefix.constData() + position, size_t(step));
        } else if (position < m_prefix.size() + m_encodedSize) {
            step = readEncoded(data + done, position - m_prefix.size(),
                               std::min(want, m_prefix.size() + m_encodedSize - position));
            if (step < 0)
                return -1;
        } else {
            const qint64 at = position - m_prefix.size() - m_encodedSize;
            step = std::min(want, qint64(m_suffix.size()) - at);
            memcpy(data + done, m_suffix.constData() + at, size_t(step));
        }
        done += step;
        position += step;
    }
    return done;
}
