/*
 * Keeps files in memory and serves them over the test HTTP server: listing, counts, upload,
 * deletion and the bytes themselves. JSON calls pass through serve(), which settles the user and
 * parses the body before a handler runs. Uploads and seeded files go through add(), which assigns
 * an id, while shared files bring their own; both end in keep(), which sets the path, stores the
 * file and registers its two download addresses. Those address handlers hold only the id and look
 * the file up again at each request, so m_files alone decides what can be read.
 */
#include "demo_files.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QPainter>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace {

// A value that is not an array is written as an object, so a plain string or number would come out
// as {}.
QByteArray json(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

ScriptedResponse failure(int status, const QString &text)
{
    return ScriptedResponse::json(
        status, json(QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), text}}));
}

// A picture for the seeded files: a diagonal blend with a circle.
QByteArray picture(QColor from, QColor to, int width, int height)
{
    // The new image's pixels are uninitialised; the gradient fill covers the whole rectangle
    // before anything else is drawn.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 160));
    painter.setPen(Qt::NoPen);
    // The radius is a quarter of the height: an 800 by 500 picture gets a circle of radius 125
    // around (400, 250).
    painter.drawEllipse(QPoint(width / 2, height / 2), height / 4, height / 4);
    // Painting must be finished before the image is saved below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

DemoFiles::DemoFiles(TestHttpServer &http, QString webRoot, UserOf userOf, Served served,
                     std::function<QDateTime()> now)
    : m_http(http)
    , m_root(std::move(webRoot))
    , m_userOf(std::move(userOf))
    , m_served(std::move(served))
    , m_now(std::move(now))
{}

// The header wins: once it starts with "Bearer ", the 7 characters are cut off and the rest is
// looked up, and the query is not tried even if that token is unknown. With no token in either
// place the result is empty, without a lookup.
std::optional<qint64> DemoFiles::userOfRequest(const RecordedRequest &request) const
{
    const QByteArray authorization = request.header("Authorization");
    if (authorization.startsWith("Bearer "))
        return m_userOf(QString::fromUtf8(authorization.mid(7)));
    // Downloads and pictures carry the token in the query.
    const QUrlQuery query(QUrl(request.path).query());
    const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    return token.isEmpty() ? std::nullopt : m_userOf(token);
}

// Wraps a handler so that it runs only for a known user and a usable body. The checks go in that
// order, so a request without a login gets 401 even when its body is malformed.
void DemoFiles::serve(const QByteArray &method, const QString &path,
                      std::function<ScriptedResponse(qint64 userId, const QJsonObject &body)> handler)
{
    m_http.addHandler(method, m_root + path, [this, method, path, handler](const RecordedRequest &request) {
        ScriptedResponse response;
        const std::optional<qint64> user = userOfRequest(request);
        if (!user) {
            response = failure(401, QStringLiteral("未登录或登录已过期"));
        } else {
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
            // An empty body is accepted and reaches the handler as an empty object, which is what
            // lets GET calls through. A body such as [1,2] parses but is not an object, so it gets
            // 400.
            response = !request.body.isEmpty() && !document.isObject() ? failure(400, QStringLiteral("请求格式错误"))
                                                                       : handler(*user, document.object());
        }
        // Refusals are reported too, since this runs after the response has been settled either
        // way.
        m_served(method, m_root + path, response.status);
        // Only POST replies are held back by the set delay; GET replies go out without it.
        if (method == "POST")
            response.delayMs = int(m_changeDelay.count());
        return response;
    });
}

// Describes a file without its contents; the size is taken from the stored bytes, so it cannot
// drift from them.
QJsonObject DemoFiles::record(const File &file) const
{
    return {{QStringLiteral("id"), file.id},
            {QStringLiteral("original_name"), file.name},
            {QStringLiteral("mime_type"), file.mime},
            {QStringLiteral("file_path"), file.path},
            {QStringLiteral("file_size"), qint64(file.bytes.size())},
            {QStringLiteral("created_at"), file.createdAt},
            {QStringLiteral("description"), file.description}};
}

void DemoFiles::addRoutes()
{
    serve("GET", QStringLiteral("/api/files"), [this](qint64 userId, const QJsonObject &) {
        QList<const File *> mine;
        for (const File &file : std::as_const(m_files)) {
            // Only the owner's files are listed. A file shared with this user for reading is left
            // out, though its addresses still serve it.
            if (file.userId == userId)
                mine << &file;
        }
        // Ids grow with each add(), so the highest id first puts the latest upload on top. The
        // pointers stay valid because m_files does not change in here.
        std::sort(mine.begin(), mine.end(), [](const File *a, const File *b) { return a->id > b->id; });
        QJsonArray list;
        for (const File *file : std::as_const(mine))
            list.append(record(*file));
        return ScriptedResponse::json(200, json(list));
    });
    serve("GET", QStringLiteral("/api/file/stats"), [this](qint64 userId, const QJsonObject &) {
        qint64 count = 0;
        qint64 size = 0;
        qint64 today = 0;
        const QString date = m_now().date().toString(Qt::ISODate);
        for (const File &file : std::as_const(m_files)) {
            if (file.userId != userId)
                continue;
            ++count;
            size += file.bytes.size();
            // Compares text: the ISO date 2024-11-02 is a prefix of "2024-11-02 18:20:00". It also
            // fits the ISO form with a T that addShared() stores, so each stored time must begin
            // with the date in this form.
            today += file.createdAt.startsWith(date) ? 1 : 0;
        }
        const QJsonObject stats{{QStringLiteral("total_files"), count},
                                {QStringLiteral("total_size"), size},
                                {QStringLiteral("today_uploads"), today}};
        return ScriptedResponse::json(
            200, json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("stats"), stats}}));
    });
    serve("POST", QStringLiteral("/api/file/upload"),
          [this](qint64 userId, const QJsonObject &body) { return upload(userId, body, QStringLiteral("file_data")); });
    serve("POST", QStringLiteral("/api/image/upload"),
          [this](qint64 userId, const QJsonObject &body) { return upload(userId, body, QStringLiteral("image")); });
    serve("POST", QStringLiteral("/api/file/delete"), [this](qint64 userId, const QJsonObject &body) {
        // A missing or fractional id is looked up as -1.
        const qint64 id = body.value(QStringLiteral("id")).toInteger(-1);
        const auto found = m_files.constFind(id);
        // Deleting takes the owner, not just a reader; another user's file gets the same 404 as
        // one that does not exist.
        if (found == m_files.constEnd() || found->userId != userId)
            return failure(404, QStringLiteral("文件不存在"));
        // The address handlers stay registered, but their next lookup fails and they answer 404.
        m_files.remove(id);
        return ScriptedResponse::json(200, json(QJsonObject{{QStringLiteral("success"), true},
                                                            {QStringLiteral("message"), QStringLiteral("删除成功")}}));
    });
}

// Shared by both upload calls, which differ in the body key that holds the Base64 data and in the
// reply key: "image" stays "image", while "file_data" is answered under "file". The type is worked
// out from name and contents, not taken from the client.
ScriptedResponse DemoFiles::upload(qint64 userId, const QJsonObject &body, const QString &dataKey)
{
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        body.value(dataKey).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QString name = body.value(QStringLiteral("original_name")).toString();
    if (!decoded || name.isEmpty())
        return failure(400, QStringLiteral("文件数据无效"));
    File file;
    file.userId = userId;
    file.name = name;
    file.mime = QMimeDatabase().mimeTypeForFileNameAndData(name, *decoded).name();
    file.description = body.value(QStringLiteral("description")).toString();
    file.createdAt = m_now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    file.bytes = *decoded;
    const File &stored = add(std::move(file));
    const QJsonObject shown{{QStringLiteral("id"), stored.id},
                            {QStringLiteral("file_path"), stored.path},
                            {QStringLiteral("original_name"), stored.name},
                            {QStringLiteral("mime_type"), stored.mime}};
    const QString key = dataKey == QLatin1String("image") ? QStringLiteral("image") : QStringLiteral("file");
    return ScriptedResponse::json(200, json(QJsonObject{{QStringLiteral("success"), true}, {key, shown}}));
}

// Overwrites whatever id the file came with, so callers may leave it at 0.
const DemoFiles::File &DemoFiles::add(File file)
{
    file.id = m_nextId++;
    return keep(std::move(file));
}

const DemoFiles::File &DemoFiles::keep(File file)
{
    // With id 7, "a b.txt" becomes uploads/7_a%20b.txt; the id keeps files of the same name apart.
    // The encoded name is filled in last, so its percent signs are not taken for placeholders.
    file.path =
        QStringLiteral("uploads/%1_%2").arg(file.id).arg(QString::fromLatin1(QUrl::toPercentEncoding(file.name)));
    // The id is copied because the file is moved away on the next line. Storing must come before
    // serveBytes(), which reads the path from m_files.
    const qint64 id = file.id;
    m_files.insert(id, std::move(file));
    serveBytes(id);
    return m_files[id];
}

void DemoFiles::addShared(qint64 id, qint64 ownerId, qint64 readerId, QString name, QString mime, QByteArray bytes)
{
    File file;
    file.id = id;
    file.userId = ownerId;
    file.readerId = readerId;
    file.name = std::move(name);
    file.mime = std::move(mime);
    file.bytes = std::move(bytes);
    file.createdAt = m_now().toString(Qt::ISODate);
    // Moves the counter past the given id, so a later add() cannot reuse it: with the counter at
    // 3, id 500 sets it to 501, while a counter already at 600 stays there.
    m_nextId = std::max(m_nextId, id + 1);
    keep(std::move(file));
}

// An absent file and one the user may not read both give nothing. The path gets a leading slash
// here, which the stored one lacks.
std::optional<QJsonObject> DemoFiles::messageInfoOf(qint64 userId, qint64 id) const
{
    const auto found = m_files.constFind(id);
    if (found == m_files.constEnd() || !found->readableBy(userId))
        return std::nullopt;
    return QJsonObject{{QStringLiteral("path"), QLatin1Char('/') + found->path},
                       {QStringLiteral("filename"), found->name}};
}

// The file's two addresses: its download and its server path.
void DemoFiles::serveBytes(qint64 id)
{
    const QString download = m_root + QStringLiteral("/api/file/%1/download").arg(id);
    const QString shown = m_root + QLatin1Char('/') + m_files.value(id).path;
    for (const QString &path : {download, shown}) {
        m_http.addHandler("GET", path, [this, id, path](const RecordedRequest &request) {
            const std::optional<qint64> user = userOfRequest(request);
            const auto found = m_files.constFind(id);
            ScriptedResponse response;
            if (!user)
                response = failure(401, QStringLiteral("未登录或登录已过期"));
            else if (found == m_files.constEnd() || !found->readableBy(*user))
                response = failure(404, QStringLiteral("文件不存在"));
            else {
                response.status = 200;
                response.body = found->bytes;
                response.contentType = found->mime.toLatin1();
            }
            m_served("GET", path, response.status);
            return response;
        });
    }
}

void DemoFiles::seed(qint64 userId)
{
    // One picture from earlier today, for the "今日上传" count: an hour ago,
    // or midnight in the first hour, never later than now.
    const QDateTime now = m_now();
    // At 15:00 this gives 14:00. At 00:20 an hour back would be 23:20 yesterday, so midnight is
    // taken instead.
    const QDateTime earlierToday = std::max(QDateTime(now.date(), QTime(0, 0)), now.addSecs(-3600));
    const auto seedFile = [&](const QString &name, const QString &mime, const QString &description,
                              const QString &createdAt, QByteArray bytes) {
        // Id and path are left blank because add() and keep() fill them in.
        add(File{0, userId, name, mime, description, createdAt, QString(), std::move(bytes)});
    };
    // The order of these calls sets the ids, so /api/files shows them in reverse, the zip first
    // despite its oldest date.
    seedFile(QStringLiteral("季度报告.pdf"), QStringLiteral("application/pdf"), QStringLiteral("第三季度的经营报告"),
             QStringLiteral("2024-10-08 09:30:00"), "%PDF-1.4\n% demo\n");
    seedFile(QStringLiteral("会议记录.docx"),
             QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
             QStringLiteral("周一例会"), QStringLiteral("2024-10-12 14:05:00"), QByteArray(24 * 1024, 'd'));
    seedFile(QStringLiteral("海边.png"), QStringLiteral("image/png"), QStringLiteral("夏天在海边"),
             QStringLiteral("2024-11-02 18:20:00"),
             picture(QColor(0x21, 0x96, 0xF3), QColor(0x00, 0xBC, 0xD4), 800, 500));
    seedFile(QStringLiteral("日落.png"), QStringLiteral("image/png"), QStringLiteral("山顶的日落"),
             earlierToday.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             picture(QColor(0xFF, 0x98, 0x00), QColor(0xE9, 0x1E, 0x63), 600, 800));
    // Filler bytes that only give the file a size, here 3146240 bytes.
    seedFile(QStringLiteral("照片备份.zip"), QStringLiteral("application/zip"), QString(),
             QStringLiteral("2024-09-01 20:00:00"), QByteArray(3 * 1024 * 1024 + 512, 'z'));
}
