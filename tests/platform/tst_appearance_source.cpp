// The desktop's light or dark preference, read from a stand-in settings
// portal of our own on the session bus at the start and followed as it
// changes.

#include "platform/appearance_source.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The settings portal's two members that the client uses.
class StandInPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Read() gives back the value held at the moment of the call, so a test sets it before it
    // makes its source. A fresh portal starts at 0, which the tests expect to count as light.
    uint colorScheme = 0;

    // Some portals nest the value in a second variant.
    void change(const QString &group, const QString &key, uint value, bool nested)
    {
        const QVariant inner = QVariant::fromValue(value);
        // Nested, the signal carries a variant that holds a variant that holds the uint; otherwise
        // the first variant holds the uint itself. A reader has to unwrap until it meets a number.
        emit SettingChanged(group, key, QDBusVariant(nested ? QVariant::fromValue(QDBusVariant(inner)) : inner));
    }

public slots:
    Q_SCRIPTABLE QDBusVariant Read(const QString &, const QString &)
    {
        // The answer is wrapped twice whatever was asked for: the returned variant holds another
        // one, and that one holds the uint. The read at the start therefore exercises the nested
        // form in each row.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(colorScheme))));
    }

signals:
    Q_SCRIPTABLE void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

} // namespace

// init() puts a fresh portal on the bus before each test and cleanup() takes it away again. The
// sources under test reach it by messages over the bus, so a preference arrives through the event
// loop and the tests wait for it.
class TestAppearanceSource : public QObject
{
    Q_OBJECT

private:
    // A connection of its own, as a real portal is another process.
    QDBusConnection m_bus{QString()};
    // The bus connection is given a plain pointer to this object, so cleanup() unregisters it
    // before letting it go.
    std::unique_ptr<StandInPortal> m_portal;
    // Made before anything of the process used D-Bus values, as in the client.
    std::unique_ptr<PortalAppearanceSource> m_first;

private slots:
    void initTestCase() { m_first = std::make_unique<PortalAppearanceSource>(); }
    void cleanupTestCase() { m_first.reset(); }

    void init()
    {
        m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        QVERIFY2(m_bus.isConnected(), "no session bus");
        m_portal = std::make_unique<StandInPortal>();
        // Just the scriptable members are exported, so change() cannot be called over the bus,
        // while an emitted SettingChanged goes out as a D-Bus signal. The object comes before the
        // name: whoever sees the name appear can call it at once.
        QVERIFY(m_bus.registerObject(
            kPath, m_portal.get(), QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals));
        QVERIFY(m_bus.registerService(kPortal));
    }

    void cleanup()
    {
        m_bus.unregisterService(kPortal);
        m_bus.unregisterObject(kPath);
        // init() asks for a connection of this same name again, and without the disconnect it
        // would be handed the old one.
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        m_portal.reset();
    }

    void theStartsPreferenceIsRead_data()
    {
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("no preference") << 0u << false;
        QTest::newRow("prefers dark") << 1u << true;
        QTest::newRow("prefers light") << 2u << false;
    }

    void theStartsPreferenceIsRead()
    {
        QFETCH(uint, scheme);
        QFETCH(bool, dark);
        m_portal->colorScheme = scheme;
        PortalAppearanceSource source;
        QSignalSpy changed(&source, &AppearanceSource::prefersDarkChanged);
        // Light is also what a source shows before an answer, so those rows have no signal to wait
        // for; the fixed pause gives a wrong change time to show itself.
        if (dark)
            QVERIFY(changed.wait(3000));
        else
            QTest::qWait(300);
        QCOMPARE(source.prefersDark(), dark);
    }

    // The desktop switched while the client runs.
    void aChangeIsFollowed_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::addColumn<bool>("portalLater");
        QTest::newRow("one variant") << false << false;
        QTest::newRow("two variants") << true << false;
        QTest::newRow("the portal started after the client") << false << true;
    }

    void aChangeIsFollowed()
    {
        QFETCH(bool, nested);
        QFETCH(bool, portalLater);
        // The name alone is dropped. The object stays registered, so taking the name back below is
        // enough to bring the portal up after the source was made.
        if (portalLater)
            m_bus.unregisterService(kPortal);
        PortalAppearanceSource source;
        QTest::qWait(200); // the start's read answered: light
        if (portalLater) {
            QVERIFY(m_bus.registerService(kPortal));
            QTest::qWait(200);
        }
        QVERIFY(!source.prefersDark());
        QSignalSpy changed(&source, &AppearanceSource::prefersDarkChanged);

        const QString group = QStringLiteral("org.freedesktop.appearance");
        // This has the right group with the wrong key, and the next has the reverse. Both carry 1,
        // which would mean dark under the right pair.
        m_portal->change(group, QStringLiteral("accent-color"), 1, nested); // another setting
        m_portal->change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 1, nested);
        m_portal->change(group, QStringLiteral("color-scheme"), 1, nested);
        QVERIFY(changed.wait(3000));
        QCOMPARE(changed.size(), 1);
        QVERIFY(source.prefersDark());

        m_portal->change(group, QStringLiteral("color-scheme"), 2, nested);
        QVERIFY(changed.wait(3000));
        QVERIFY(!source.prefersDark());
    }

    void theFirstSourceOfTheProcessFollowsToo()
    {
        QSignalSpy changed(m_first.get(), &AppearanceSource::prefersDarkChanged);
        // What this source holds depends on the tests before, so the opposite is sent: 0 when it
        // is dark, 1 when it is light. A fixed value might change nothing, and the wait would then
        // time out.
        m_portal->change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                         m_first->prefersDark() ? 0 : 1, false);
        QVERIFY(changed.wait(3000));
    }
};

QTEST_GUILESS_MAIN(TestAppearanceSource)
#include "tst_appearance_source.moc"
