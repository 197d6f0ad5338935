#pragma once

#include <QAbstractListModel>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// What the client's open dialog shows and keeps: one folder's subfolders and
// the files its type filter lets through (folders first, by name as the
// locale sorts them, hidden entries left out), and the files chosen so far,
// in the order chosen. The choice stays as the user goes from folder to
// folder, so files of two folders can be sent at once. A `single` one keeps
// one file: choosing another replaces it. The list is read when a folder is
// entered, not again while it is shown, so a row clicked is the file chosen
// even while the folder changes on disk (Qt 6.4's own dialog then moves its
// choice to whichever file takes that row).
class FileChooserModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the file picker")
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    Q_PROPERTY(QStringList filters READ filters CONSTANT)
    Q_PROPERTY(int filterIndex READ filterIndex WRITE setFilterIndex NOTIFY filterIndexChanged)
    Q_PROPERTY(int chosenCount READ chosenCount NOTIFY chosenChanged)
    Q_PROPERTY(QString chosenText READ chosenText NOTIFY chosenChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(bool single READ single CONSTANT)

public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IsFolderRole, ChosenRole, DetailRole };

    // `filters` as a file dialog takes them ("图片 (*.png *.jpg)"), never
    // empty; a `folder` that cannot be read starts the list at home.
    FileChooserModel(QStringList filters, const QString &folder, bool single = false, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString folder() const { return m_folder; }
    bool canGoUp() const;
    QStringList filters() const { return m_filters; }
    int filterIndex() const { return m_filterIndex; }
    void setFilterIndex(int index);
    bool single() const { return m_single; }
    int chosenCount() const { return int(m_chosen.size()); }
    // "已选择 2 个文件" (a single one: "已选择“报告.pdf”"), or "未选择文件".
    QString chosenText() const;
    // Why the last typed location was not followed; empty once one is.
    QString problem() const { return m_problem; }

    // A folder's row goes into it; a file's row is chosen, or left if it was
    // (a single one's stays chosen).
    Q_INVOKABLE void activate(int row);
    // A file's row chosen whether it was or not (a double click opens it).
    Q_INVOKABLE void choose(int row);
    // Every file from one row to another, both included, chosen in the
    // order of the list (a Shift click, Ctrl+A); folders are passed over. A
    // single one chooses the file of `to` alone.
    Q_INVOKABLE void chooseRange(int from, int to);
    // Gives the row of the folder left, where the keyboard's place goes.
    Q_INVOKABLE int goUp();
    Q_INVOKABLE void goHome();
    // A location typed into the dialog: absolute, from home ("~/…"), a
    // file URL or within the folder shown. A folder is gone into; a file is
    // added to the choice and true says the dialog is done.
    Q_INVOKABLE bool goTo(const QString &typed);

    QStringList chosenPaths() const { return m_chosen; }

    // The patterns of one filter: "图片 (*.png *.jpg)" gives *.png and *.jpg,
    // a filter without parentheses is its own pattern list.
    static QStringList patternsOf(const QString &filter);

signals:
    void folderChanged();
    void filterIndexChanged();
    void chosenChanged();
    void problemChanged();

private:
    bool enter(const QString &folder);
    void reload();
    void setProblem(const QString &problem);
    void chooseAlone(const QString &path);

    QStringList m_filters;
    int m_filterIndex = 0;
    QString m_folder;
    QList<QFileInfo> m_entries;
    QStringList m_chosen;
    QString m_problem;
    bool m_single = false;
};
