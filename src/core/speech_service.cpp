/*
 * Runs one chat page's dictations over a recogniser: startListening initialises on demand, checks
 * permission, picks a locale and begins a listen whose results reach the page through a lambda.
 * Each coroutine here copies m_alive before its first wait and tests it before touching members
 * again, because the object may be destroyed meanwhile. m_run ties a result to the listen that
 * asked for it, and m_done holds the delayed onDone.
 */
#include "speech_service.h"

#include "api_error.h"
#include "async.h"
#include "log_service.h"
#include "platform/speech_recognizer.h"
#include "platform/timer_factory.h"

#include <typeinfo>

SpeechService::SpeechService(std::shared_ptr<SpeechRecognizer> recognizer, std::shared_ptr<TimerFactory> timers)
    : m_recognizer(std::move(recognizer))
    , m_timers(std::move(timers))
{}

// Suspended coroutines and recogniser callbacks share this flag and can outlive the object; once
// it reads false they leave the members alone.
SpeechService::~SpeechService()
{
    *m_alive = false;
}

std::optional<QString> SpeechService::preferredLocale(const QStringList &available)
{
    // Exact, case-sensitive matches, tried in our order and not the device's: {"zh_TW", "zh_CN"}
    // gives zh_CN.
    for (const char *id : {"zh_CN", "zh_Hans_CN", "cmn_CN", "zh"}) {
        if (available.contains(QLatin1String(id)))
            return QString::fromLatin1(id);
    }
    // Only the compared copy is lowered: {"en_US", "ZH-tw", "zh_HK"} gives "ZH-tw" in the spelling
    // the recogniser listed.
    for (const QString &id : available) {
        if (id.toLower().startsWith(QLatin1String("zh")))
            return id;
    }
    return std::nullopt;
}

QCoro::Task<bool> SpeechService::initialize()
{
    // After a success, further calls register no second set of callbacks. A recogniser that
    // reported itself not ready leaves the flag false, so the next call tries again.
    if (m_initialized)
        co_return true;
    const std::shared_ptr<bool> alive = m_alive;
    print(QStringLiteral("🔧 正在初始化语音识别服务..."));
    try {
        QCoro::Task<bool> starting = m_recognizer->initialize(
            [this, alive](QString status) {
                print(QStringLiteral("📊 语音识别状态变化: ") + status);
                if (!*alive)
                    return;
                // Only these two words move the flag; another status is logged and leaves it as it
                // was.
                if (status == QLatin1String("notListening"))
                    m_listening = false;
                else if (status == QLatin1String("listening"))
                    m_listening = true;
            },
            [](QString message) { print(QStringLiteral("❌ 语音识别错误: ") + message); });
        const bool ready = co_await std::move(starting);
        if (!*alive)
            co_return false;
        m_initialized = ready;
        if (ready) {
            print(QStringLiteral("✅ 语音识别服务初始化成功"));
            QCoro::Task<QStringList> asking = m_recognizer->locales();
            const QStringList locales = co_await std::move(asking);
            print(QStringLiteral("📱 可用的语言: ") + locales.join(QStringLiteral(", ")));
        } else {
            print(QStringLiteral("❌ 语音识别服务初始化失败"));
            print(
                QStringLiteral("💡 可能的原因：\n1. 麦克风或语音识别权限被拒绝\n2. 设备不支持语音识别\n"
                               "3. 应用缺少权限说明\n请前往 设置 → marlow → 麦克风 和 设置 → marlow → 语音识别 授权"));
        }
        co_return ready;
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 初始化语音识别失败: ") + describeFailure(error));
        print(QStringLiteral("Stack trace: ") + QString::fromLatin1(typeid(error).name()));
        co_return false;
    }
}

QCoro::Task<> SpeechService::startListening(std::function<void(QString)> onResult, std::function<void()> onDone,
                                            std::function<void(QString)> onError)
{
    const std::shared_ptr<bool> alive = m_alive;
    print(QStringLiteral("🎤 [SpeechService] startListening 被调用"));
    print(QStringLiteral("🎤 [SpeechService] 当前状态 - isInitialized: %1, isListening: %2")
              .arg(m_initialized ? QStringLiteral("true") : QStringLiteral("false"),
                   m_listening ? QStringLiteral("true") : QStringLiteral("false")));
    // A page may start without calling initialize() first; the cost is a longer first start.
    if (!m_initialized) {
        print(QStringLiteral("⚠️ [SpeechService] 服务未初始化，开始初始化..."));
        QCoro::Task<bool> starting = initialize();
        const bool ready = co_await std::move(starting);
        if (!*alive)
            co_return;
        if (!ready) {
            print(QStringLiteral("❌ [SpeechService] 初始化失败"));
            if (onError)
                onError(QStringLiteral("语音识别服务未初始化"));
            co_return;
        }
        print(QStringLiteral("✅ [SpeechService] 初始化成功"));
    }
    // A start during a running dictation returns without calling any of its three callbacks, and
    // the running one keeps those it was given.
    if (m_listening) {
        print(QStringLiteral("⚠️ [SpeechService] 已经在监听中，跳过"));
        co_return;
    }
    // Asked on every start and not remembered, so a permission granted or withdrawn between two
    // dictations counts at once.
    QCoro::Task<bool> asking = m_recognizer->hasPermission();
    const bool permitted = co_await std::move(asking);
    if (!*alive)
        co_return;
    print(QStringLiteral("🎤 [SpeechService] 权限检查: hasPermission = ")
          + (permitted ? QStringLiteral("true") : QStringLiteral("false")));
    if (!permitted) {
        print(QStringLiteral("❌ [SpeechService] 没有麦克风权限"));
        if (onError)
            onError(QStringLiteral("没有麦克风权限，请在设置中授权"));
        co_return;
    }

    // Raised before the next wait, so a start that arrives while the locales are being fetched is
    // turned away by the check above. Every failure after this point has to lower it again.
    m_listening = true;
    // The first listen gets 1, the next 2; a late result of the first then finds 1 != 2 and stops
    // at the log line.
    const int run = ++m_run;
    // The handler below only records what went wrong; onError is called after it, so the page's
    // code runs outside the try block.
    std::optional<QString> failure;
    QString kind;
    try {
        print(QStringLiteral("🎤 [SpeechService] 准备调用 _speech.listen()..."));
        QCoro::Task<QStringList> listing = m_recognizer->locales();
        const QStringList locales = co_await std::move(listing);
        if (!*alive)
            co_return;
        ListenSettings settings;
        settings.localeId = preferredLocale(locales);
        print(QStringLiteral("🎤 [SpeechService] 使用语言: ") + settings.localeId.value_or(QStringLiteral("系统默认")));
        // The recogniser may call the lambda after this coroutine has ended, so it holds copies of
        // the callbacks and of alive, not references into the frame.
        QCoro::Task<> listening =
            m_recognizer->listen(settings, [this, alive, run, onResult, onDone](SpeechResult result) {
                print(QStringLiteral("🎤 [SpeechService] 识别到语音: %1 (是否最终: %2)")
                          .arg(result.words, result.isFinal ? QStringLiteral("true") : QStringLiteral("false")));
                // A host may still deliver what it heard before a newer listen began: that
                // must neither end the newer dictation nor cancel its pending onDone.
                if (!*alive || run != m_run)
                    return;
                // Partial results arrive here too, each with the words heard so far in that
                // result; only a final one goes on to the lines below.
                if (onResult)
                    onResult(result.words);
                if (!result.isFinal)
                    return;
                print(QStringLiteral("✅ [SpeechService] 收到最终结果，准备自动结束"));
                // The flag drops at once while onDone waits for kDoneDelay, so isListening() is
                // already false when the page is told. The timer's lambda carries its own copy of
                // onDone and touches no member.
                m_listening = false;
                m_done = m_timers->startSingleShot(kDoneDelay, [onDone] {
                    if (onDone)
                        onDone();
                });
            });
        co_await std::move(listening);
        if (!*alive)
            co_return;
        print(QStringLiteral("✅ [SpeechService] _speech.listen() 调用成功，开始语音识别..."));
    } catch (const std::exception &error) {
        failure = describeFailure(error);
        kind = QString::fromLatin1(typeid(error).name());
    }
    // A listen can fail after the page has gone; the flag below must not be written then.
    if (!failure || !*alive)
        co_return;
    // Undoes the flag raised before the try; left set, it would make every later start look like a
    // repeat and be skipped.
    m_listening = false;
    print(QStringLiteral("❌ [SpeechService] 开始监听失败: ") + *failure);
    print(QStringLiteral("❌ [SpeechService] 错误详情: ") + kind);
    if (onError)
        onError(QStringLiteral("开始语音识别失败: ") + *failure);
}

QCoro::Task<> SpeechService::stopListening()
{
    if (!m_listening)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        QCoro::Task<> stopping = m_recognizer->stop();
        co_await std::move(stopping);
        if (!*alive)
            co_return;
        // Lowered only once stop() has finished. If stop() throws, the flag stays set and a later
        // stopListening tries again.
        m_listening = false;
        print(QStringLiteral("🛑 停止语音识别"));
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 停止监听失败: ") + describeFailure(error));
    }
}

// Order matters: m_listening decides whether the recogniser needs stopping, so it is read before
// it is cleared. Dropping m_done cancels an onDone still waiting. With m_initialized cleared, a
// later start would initialise again.
void SpeechService::dispose()
{
    if (m_listening) {
        // Not awaited: the page is closing.
        runDetached(m_recognizer->stop(), QStringLiteral("SpeechService.dispose"));
    }
    m_done.reset();
    m_listening = false;
    m_initialized = false;
}
