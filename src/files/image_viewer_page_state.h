#pragma once

#include "file_manager_page_state.h"
#include "ui/navigator.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class PageEnvironment;
class WindowDialogHost;

// The image viewer as a route: the image records in the order shown and the one shown first.
namespace FileRoutes {
// `userId` keys the picture cache; without it pictures load from the server's address.
Route imageViewerPage(const QList<QJsonObject> &images, int initialIndex, std::optional<qint64> userId);
} // namespace FileRoutes

// A gallery of the user's pictures: which one is shown, the bars, the
// details of the shown one and handing it on. The records are those of the
// file list; their pictures load from `sources`.
class ImageViewerPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PageEnvironment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    // The records as the route hands them (maps); setting them starts at `initialIndex`.
    Q_PROPERTY(QVariantList images READ images WRITE setImages NOTIFY imagesChanged)
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY imagesChanged)
    // The signed-in user's id, -1 when unknown: pictures come through the cache under it.
    Q_PROPERTY(double userId READ userIdValue WRITE setUserIdValue NOTIFY sourcesChanged)
    Q_PROPERTY(QStringList sources READ sources NOTIFY sourcesChanged)
    Q_PROPERTY(int count READ count NOTIFY imagesChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool showControls READ showControls WRITE setShowControls NOTIFY showControlsChanged)
    // "分享" is fetching the shown picture before the share sheet opens.
    Q_PROPERTY(bool preparingShare READ preparingShare NOTIFY preparingShareChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY currentIndexChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY currentIndexChanged)
    // The details sheet's rows of the shown picture: {label, value} each.
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY currentIndexChanged)

public:
    explicit ImageViewerPageState(QObject *parent = nullptr);
    ~ImageViewerPageState() override;

    // Tests hand their doubles in; the window's are made otherwise.
    void setParts(FileManagerParts parts);

    PageEnvironment *environment() const { return m_environment; }
    void setEnvironment(PageEnvironment *environment);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    QVariantList images() const;
    void setImages(const QVariantList &images);
    int initialIndex() const { return m_initialIndex; }
    void setInitialIndex(int index);
    qint64 userId() const { return m_userId; }
    void setUserId(qint64 id);
    // QML numbers are doubles; ids stay far below 2^53.
    double userIdValue() const { return double(m_userId); }
    void setUserIdValue(double id) { setUserId(qint64(id)); }
    QStringList sources() const;
    int count() const { return int(m_records.size()); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    bool showControls() const { return m_showControls; }
    bool preparingShare() const { return m_preparingShare; }
    void setShowControls(bool shown);
    QString counterText() const;
    QString currentName() const;
    QVariantList infoRows() const;

    // The picture's address on the server: one that begins with "http" as
    // it is, else the protected address of that path (with the token).
    QString imageAddress(const QJsonObject &record) const;
    // Where a page's picture loads from: an "http" address as it is, else the
    // picture cache by the user's id (the token never reaches the view).
    QString pageSource(const QJsonObject &record) const;

    Q_INVOKABLE void toggleControls() { setShowControls(!m_showControls); }
    Q_INVOKABLE void shareCurrent();
    // "关闭" and Escape: the page before.
    Q_INVOKABLE void goBack();
    // Downloads the shown picture into the transfer folder and hands it on
    // with its description. One at a time: a share asked for while one runs
    // does nothing (their copies may share a name, and their sheets would
    // stand one over the other).
    QCoro::Task<> shareImage();

signals:
    void environmentChanged();
    void windowChanged();
    void imagesChanged();
    void sourcesChanged();
    void currentIndexChanged();
    void showControlsChanged();
    void preparingShareChanged();

private:
    void setPreparingShare(bool preparing);
    void ensureParts();
    QJsonObject current() const;

    PageEnvironment *m_environment = nullptr;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<WindowDialogHost> m_host;
    FileManagerParts m_parts;
    bool m_hasParts = false;
    qint64 m_userId = -1;
    QList<QJsonObject> m_records;
    int m_initialIndex = 0;
    int m_current = 0;
    bool m_showControls = true;
    bool m_sharing = false;
    bool m_preparingShare = false;
};
