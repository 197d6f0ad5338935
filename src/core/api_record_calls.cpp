// The calls of the user's items in categories: records of a named category,
// work tasks (the category "工作") and plans. None reads the reply's
// "success"; each fails with its own fixed text, wrapped as every raised call is.

#include "api_call_group.h"
#include "api_service.h"
#include "json_read.h"
#include "log_service.h"

#include <QJsonArray>
#include <QUrl>

namespace {

// As a URI component: everything but letters, digits and -_.!~*'() is
// escaped, so "+" and "&" reach the server as part of the value.
QString queryValue(const QString &value)
{
    // The text is escaped as UTF-8 bytes, so "工作" becomes %E5%B7%A5%E4%BD%9C. The result is plain
    // ASCII, which makes fromLatin1 lossless.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "!*'()"));
}

// The caller picks the separator, because only it knows whether the path already has a query: "&"
// after getRecords' subcategory_name, "?" for the bare work-tasks path. A status of "done" there
// gives /api/work-tasks?status=done.
QString withStatus(QString path, const std::optional<QString> &status, QChar separator)
{
    // Only an unset status is skipped; one that is set but empty still adds "status=".
    if (status)
        path += separator + QStringLiteral("status=") + queryValue(*status);
    return path;
}

// The work tasks as a list, or under "tasks" (null: none); any other shape is refused.
QList<QJsonObject> workTasksOf(const QJsonValue &reply)
{
    // An item that is no object makes replyObjects throw, so one bad entry fails the whole list
    // instead of being dropped.
    if (reply.isArray())
        return replyObjects(reply.toArray());
    // {"tasks": null} gives an empty list, but an object without "tasks" falls through to the
    // throw, as does "tasks" holding a text or a number.
    if (reply.isObject() && reply.toObject().contains(QStringLiteral("tasks"))) {
        const QJsonValue tasks = reply.toObject().value(QStringLiteral("tasks"));
        if (tasks.isNull())
            return {};
        if (tasks.isArray())
            return replyObjects(tasks.toArray());
    }
    // Thrown inside getWorkTasks' try block, so it is printed and gets that call's prefix like its
    // other failures.
    throw ApiError::raised(QStringLiteral("数据格式错误"));
}

} // namespace

// Rows and bodies are named before each co_await: g++ 12 mishandles braced
// temporaries that live across a suspension.

QCoro::Task<QList<QJsonObject>> ApiService::getRecords(QString category, std::optional<QString> status)
{
    CallRow row = readRow("/api/records", QStringLiteral("获取记录失败"));
    // subcategory_name opens the query, so the optional status has to follow with "&".
    row.path =
        withStatus(row.path + QStringLiteral("?subcategory_name=") + queryValue(category), status, QLatin1Char('&'));
    const QString prefix = row.wrapPrefix;
    const QJsonValue reply = co_await callRaising(std::move(row));
    // A reply that is no list holds no records.
    if (!reply.isArray())
        co_return QList<QJsonObject>();
    // callRaising has already returned here, so its wrapping no longer covers a list item that is
    // no object. readRaising is given the prefix for that late failure.
    co_return readRaising(prefix, [&reply] { return replyObjects(reply.toArray()); });
}

QCoro::Task<> ApiService::addRecord(QString category, QString title)
{
    // The category travels as "subcategory_name", the same name getRecords uses in its query.
    const OrderedJson body = OrderedJson::object({{QStringLiteral("title"), title},
                                                  {QStringLiteral("subcategory_name"), category},
                                                  {QStringLiteral("content"), QString()}});
    CallRow row = changeRow("/api/record/add", QStringLiteral("添加记录失败"));
    co_await callRaising(std::move(row), body);
}

// Shares its path with updateRecordTitle. This one sends the status and no title, the other the
// title and no status.
QCoro::Task<> ApiService::updateRecord(qint64 recordId, QString status)
{
    const OrderedJson body =
        OrderedJson::object({{QStringLiteral("record_id"), recordId}, {QStringLiteral("status"), status}});
    CallRow row = changeRow("/api/record/update", QStringLiteral("更新记录失败"));
    co_await callRaising(std::move(row), body);
}

// The id is a JSON value, not a qint64, so an id taken from a reply can be handed back without
// converting it first.
QCoro::Task<> ApiService::updateRecordTitle(QJsonValue recordId, QString title, std::optional<qint64> sortOrder)
{
    OrderedJson body = OrderedJson::object(
        {{QStringLiteral("record_id"), OrderedJson::fromQJson(recordId)}, {QStringLiteral("title"), title}});
    // Without a sort order the key is absent from the body, rather than present with a null.
    if (sortOrder)
        body.insert(QStringLiteral("sort_order"), *sortOrder);
    CallRow row = changeRow("/api/record/update", QStringLiteral("更新记录失败"));
    co_await callRaising(std::move(row), body);
}

QCoro::Task<> ApiService::deleteRecord(qint64 id)
{
    // Deleting names the record "id", while the two updates name it "record_id"; the keys are not
    // interchangeable.
    const OrderedJson body = OrderedJson::object({{QStringLiteral("id"), id}});
    CallRow row = changeRow("/api/record/delete", QStringLiteral("删除记录失败"));
    co_await callRaising(std::move(row), body);
}

QCoro::Task<QList<QJsonObject>> ApiService::getWorkTasks(std::optional<QString> status)
{
    // Tested by hand: the status and the start of the reply are printed before they are checked.
    CallRow row = readRow("/api/work-tasks", QStringLiteral("获取工作任务失败"));
    row.path = withStatus(row.path, status, QLatin1Char('?'));
    // These three carry the failure out of the handler, because the caught error is gone once the
    // catch block ends.
    QString failure;
    int httpStatus = 0;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    try {
        // Printed before sending, so the address is on the console even when no response comes.
        // m_baseText is read before the wait, and no member is touched after it.
        print(QStringLiteral("📤 [getWorkTasks] 请求URL: ") + m_baseText + row.path);
        // The row is copied from, not moved, since its failure text and prefix are still needed
        // below.
        const HttpResponse response = co_await send(row.method, row.path, row.auth, std::nullopt);
        print(QStringLiteral("📥 [getWorkTasks] 状态码: ") + QString::number(response.status));
        // The whole body is decoded before the cut, so the cut cannot split a character's UTF-8
        // bytes.
        print(QStringLiteral("📥 [getWorkTasks] 响应体前100字符: ") + QString::fromUtf8(response.body).left(100));
        // Thrown to this function's own handler on purpose: a bad status is then printed and
        // wrapped in the same way as a network or parse failure.
        if (response.status != 200)
            throw ApiError::raised(row.statusFailureText).withStatus(response.status);
        co_return workTasksOf(parseBody(response.body));
    } catch (const ApiError &error) {
        failure = error.description();
        httpStatus = error.httpStatus();
        networkError = error.networkError();
    }
    print(QStringLiteral("❌ [getWorkTasks] 错误: ") + failure);
    // A new error is built, so the status and network code must be copied over by hand or the
    // caller would lose them.
    throw ApiError::raised(row.wrapPrefix + failure).withStatus(httpStatus).withNetworkError(networkError);
}

QCoro::Task<> ApiService::addWorkTask(QString title)
{
    // content and priority are sent as explicit nulls instead of being left out.
    const OrderedJson body = OrderedJson::object({{QStringLiteral("title"), title},
                                                  {QStringLiteral("content"), nullptr},
                                                  {QStringLiteral("priority"), nullptr}});
    CallRow row = changeRow("/api/work-task/add", QStringLiteral("添加工作任务失败"));
    co_await callRaising(std::move(row), body);
}

// The status is fixed, so this call can only complete a task; it cannot reopen one.
QCoro::Task<> ApiService::updateWorkTask(qint64 id)
{
    const OrderedJson body =
        OrderedJson::object({{QStringLiteral("id"), id}, {QStringLiteral("status"), QStringLiteral("completed")}});
    CallRow row = changeRow("/api/work-task/update", QStringLiteral("更新工作任务失败"));
    co_await callRaising(std::move(row), body);
}

QCoro::Task<> ApiService::deletePlan(qint64 id)
{
    const OrderedJson body = OrderedJson::object({{QStringLiteral("id"), id}});
    CallRow row = changeRow("/api/plan/delete", QStringLiteral("删除计划失败"));
    co_await callRaising(std::move(row), body);
}

QCoro::Task<> ApiService::updatePlanStatus(qint64 id, QString status)
{
    // Uses the same path as updatePlan, but with a status, which updatePlan has no way to send.
    const OrderedJson body = OrderedJson::object({{QStringLiteral("id"), id}, {QStringLiteral("status"), status}});
    CallRow row = changeRow("/api/plan/update", QStringLiteral("更新计划失败"));
    co_await callRaising(std::move(row), body);
}

QCoro::Task<> ApiService::updatePlan(QJsonValue id, std::optional<qint64> sortOrder, std::optional<QString> title)
{
    // The id is the only fixed key. Title and sort order are added when set, so an unset one is
    // absent from the request; with neither, the request still goes out holding the id alone.
    OrderedJson body = OrderedJson::object({{QStringLiteral("id"), OrderedJson::fromQJson(id)}});
    if (title)
        body.insert(QStringLiteral("title"), *title);
    if (sortOrder)
        body.insert(QStringLiteral("sort_order"), *sortOrder);
    CallRow row = changeRow("/api/plan/update", QStringLiteral("更新计划失败"));
    co_await callRaising(std::move(row), body);
}
