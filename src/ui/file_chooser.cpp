/*
 * Lists one folder at a time and keeps the chosen files as absolute paths, apart from the rows
 * shown. Clicks come in by row and typed locations by text; both end either in enter(), which
 * checks a folder, switches to it and reloads, or in a change to the choice. Because a reload
 * replaces the rows but not the paths, files chosen elsewhere or hidden by the filter stay chosen.
 * A location that fails leaves folder and list as they were and sets the problem text.
 */
#include "file_chooser.h"

#include "core/byte_size_text.h"

#include <QCollator>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace {

QString readableFolderOr(const QString &folder, const QString &fallback)
{
    const QFileInfo info(folder);
    // Cleaned to the same form enter() stores, since folders are later compared as plain strings.
    return !folder.isEmpty() && info.isDir() && info.isReadable() ? QDir::cleanPath(info.absoluteFilePath()) : fallback;
}

} // namespace

FileChooserModel::FileChooserModel(QStringList filters, const QString &folder, bool single, QObject *parent)
    : QAbstractListModel(parent)
    , m_filters(filters.isEmpty() ? QStringList{QStringLiteral("所有文件 (*)")} : std::move(filters))
    , m_folder(readableFolderOr(folder, QDir::homePath()))
    , m_single(single)
{
    reload();
}

int FileChooserModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant FileChooserModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QFileInfo &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return entry.fileName();
    case PathRole: return entry.absoluteFilePath();
    case IsFolderRole: return entry.isDir();
    case ChosenRole: return m_chosen.contains(entry.absoluteFilePath());
    case DetailRole: return entry.isDir() ? QString() : byteSizeText(entry.size());
    default: return {};
    }
}

QHash<int, QByteArray> FileChooserModel::roleNames() const
{
    return {{NameRole, "name"},
            {PathRole, "path"},
            {IsFolderRole, "isFolder"},
            {ChosenRole, "chosen"},
            {DetailRole, "detail"}};
}

bool FileChooserModel::canGoUp() const
{
    return !QDir(m_folder).isRoot();
}

void FileChooserModel::setFilterIndex(int index)
{
    if (index == m_filterIndex || index < 0 || index >= m_filters.size())
        return;
    m_filterIndex = index;
    emit filterIndexChanged();
    // The choice is not touched: a chosen file that the new filter leaves out still counts.
    reload();
}

QString FileChooserModel::chosenText() const
{
    if (m_chosen.isEmpty())
        return QStringLiteral("未选择文件");
    if (m_single)
        return QStringLiteral("已选择“%1”").arg(QFileInfo(m_chosen.constFirst()).fileName());
    return QStringLiteral("已选择 %1 个文件").arg(m_chosen.size());
}

void FileChooserModel::activate(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    // A copy, which stays valid when enter() refills m_entries.
    const QFileInfo entry = m_entries.at(row);
    if (entry.isDir()) {
        enter(entry.absoluteFilePath());
        return;
    }
    setProblem({});
    const QString path = entry.absoluteFilePath();
    if (m_single) {
        chooseAlone(path);
        return;
    }
    // removeOne() says whether the path was there, so activating a chosen file takes it out and
    // activating another appends it at the end.
    if (!m_chosen.removeOne(path))
        m_chosen.append(path);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {ChosenRole});
    emit chosenChanged();
}

void FileChooserModel::choose(int row)
{
    // Both checks guard the call: activate() would go into a folder and would drop a file already
    // chosen.
    if (row >= 0 && row < m_entries.size() && !m_entries.at(row).isDir()
        && !m_chosen.contains(m_entries.at(row).absoluteFilePath()))
        activate(row);
}

void FileChooserModel::chooseRange(int from, int to)
{
    if (m_single) {
        choose(to);
        return;
    }
    // The ends may come in either order or lie outside the list: from 7 to 2 among 5 rows gives
    // first 2 and last 4. In an empty list last is -1 and the loop does not run.
    const int first = std::max(0, std::min(from, to));
    const int last = std::min(int(m_entries.size()) - 1, std::max(from, to));
    bool changed = false;
    for (int row = first; row <= last; ++row) {
        const QFileInfo &entry = m_entries.at(row);
        if (entry.isDir() || m_chosen.contains(entry.absoluteFilePath()))
            continue;
        m_chosen.append(entry.absoluteFilePath());
        changed = true;
    }
    if (!changed)
        return;
    setProblem({});
    // One signal spans the whole range, rows that did not change included.
    emit dataChanged(index(first), index(last), {ChosenRole});
    emit chosenChanged();
}

int FileChooserModel::goUp()
{
    // Kept before enter() overwrites m_folder, to find its row in the parent's list.
    const QString left = m_folder;
    QDir parent(m_folder);
    if (!parent.cdUp() || !enter(parent.absolutePath()))
        return -1;
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(), [&left](const QFileInfo &entry) {
        return QDir::cleanPath(entry.absoluteFilePath()) == left;
    });
    // The folder left may be missing from the list, a hidden one for instance; the move up has
    // still happened, but there is no row to give.
    return found == m_entries.cend() ? -1 : int(found - m_entries.cbegin());
}

void FileChooserModel::goHome()
{
    enter(QDir::homePath());
}

bool FileChooserModel::goTo(const QString &typed)
{
    if (typed.isEmpty())
        return false;
    QString path = typed;
    // "~/a" becomes the home path plus "/a"; "~a" matches neither form and is taken as a name
    // within the folder shown.
    if (const QUrl url(typed); url.isLocalFile())
        path = url.toLocalFile();
    else if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    // An absolute path passes through unchanged. Typed in /home/x, "../b" becomes /home/x/../b,
    // which cleans to /home/b.
    path = QDir::cleanPath(QDir(m_folder).absoluteFilePath(path));
    const QFileInfo info(path);
    if (info.isDir()) {
        // False whether or not the folder opens, as the dialog stays up either way; enter() sets
        // or clears the problem itself.
        enter(path);
        return false;
    }
    if (!info.exists()) {
        setProblem(QStringLiteral("找不到“%1”").arg(typed));
        return false;
    }
    setProblem({});
    if (m_single) {
        chooseAlone(path);
    } else if (!m_chosen.contains(path)) {
        m_chosen.append(path);
        emit chosenChanged();
    }
    return true;
}

QStringList FileChooserModel::patternsOf(const QString &filter)
{
    // Takes the last pair of parentheses, at the end of the text: "A (old) (*.png *.jpg)" captures
    // "*.png *.jpg", which is then split at the spaces.
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = inParentheses.match(filter);
    const QString patterns = match.hasMatch() ? match.captured(1) : filter;
    return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool FileChooserModel::enter(const QString &folder)
{
    const QFileInfo info(folder);
    // On Unix a folder needs the execute permission as well as read: without it the names can be
    // listed but the entries not reached.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        setProblem(QStringLiteral("无法打开文件夹“%1”").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    setProblem({});
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    if (clean != m_folder) {
        m_folder = clean;
        emit folderChanged();
    }
    // Runs for the folder already shown too, so entering it again reads the disk afresh.
    reload();
    return true;
}

void FileChooserModel::reload()
{
    beginResetModel();
    // Folders are listed whatever the filter: name patterns apply to files alone.
    m_entries = QDir(m_folder).entryInfoList(patternsOf(m_filters.value(m_filterIndex)),
                                             QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Folders first, then as a file manager sorts: "photo2" before "photo10", case aside.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(m_entries.begin(), m_entries.end(), [&collator](const QFileInfo &a, const QFileInfo &b) {
        if (a.isDir() != b.isDir())
            return a.isDir();
        return collator.compare(a.fileName(), b.fileName()) < 0;
    });
    endResetModel();
}

void FileChooserModel::chooseAlone(const QString &path)
{
    if (m_chosen == QStringList{path})
        return;
    m_chosen = QStringList{path};
    // The row chosen before is not tracked, so every row is refreshed. An empty list has no first
    // or last row to name.
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1), {ChosenRole});
    emit chosenChanged();
}

void FileChooserModel::setProblem(const QString &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}
