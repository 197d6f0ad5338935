// The guestbook wall's notes as the server lists them and the wall's model
// shows them. Input: the user's id; after "--" lines, the wall's
// configuration and the reply to the wall's request, as JSON. Promises: a
// reply is read or refused with a fault; the model holds every note, each
// row with only the note's own id, pictures, reactions and replies; its
// menu offers "delete" only for the user's own note or wall.

#include "core/api_error.h"
#include "core/api_service.h"
#include "fakes.h"
#include "fuzz_support.h"
#include "social/guestbook_page_state.h"
#include "social/guestbook_rules.h"
#include "social/social_records.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayList parts = fuzz::sections(fuzz::bytes(data, size), 3);
    bool ok = false;
    const qint64 id = parts.at(0).trimmed().toLongLong(&ok);
    const QJsonObject config = fuzz::json(parts.at(1)).value_or(QJsonValue()).toObject();
    const std::optional<QJsonValue> reply = fuzz::json(parts.at(2));
    if (!reply)
        return 0;

    QList<QJsonObject> notes;
    try {
        notes = replyObjectList(requireReplyObject(*reply), QStringLiteral("messages"));
    } catch (const ApiError &error) {
        FUZZ_CHECK(error.kind() == ApiError::Kind::Fault, error.description());
        return 0;
    }

    static const FakeClock clock(1'772'683'200'000);
    GuestbookNoteModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setContext({nullptr,
                      &clock,
                      QTimeZone(QByteArrayLiteral("Asia/Shanghai")),
                      {config, {}, {}},
                      ok ? std::optional(id) : std::nullopt,
                      nullptr});
    // The server's key order of "reactions", given here as their keys
    // backwards, with one key twice and one the note lacks.
    QList<GuestbookNote> written;
    for (const QJsonObject &note : notes) {
        QStringList order = note.value(u"reactions").toObject().keys();
        std::reverse(order.begin(), order.end());
        if (!order.isEmpty())
            order << order.constFirst();
        order << QStringLiteral("not a reaction of it");
        written.append({note, order});
    }
    model.setNotes(written);
    FUZZ_CHECK(model.rowCount() == notes.size(), QString::number(model.rowCount()));

    for (int row = 0; row < model.rowCount(); ++row) {
        const QJsonObject &note = notes.at(row);
        const QModelIndex index = model.index(row);
        const auto value = [&](GuestbookNoteModel::Role role) { return model.data(index, role); };
        FUZZ_CHECK(value(GuestbookNoteModel::NoteIdRole).toLongLong()
                       == social::idOf(note, QStringLiteral("id")).value_or(0),
                   fuzz::shown(note));
        const QStringList urls = value(GuestbookNoteModel::ImageUrlsRole).toStringList();
        FUZZ_CHECK(urls.size() == guestbook::imagePaths(note).size(), fuzz::shown(note));
        FUZZ_CHECK(value(GuestbookNoteModel::TileSizeRole).toInt()
                       == guestbook::tileSize(guestbook::imageLayout(urls.size())),
                   fuzz::shown(note));
        const QVariantList reactions = value(GuestbookNoteModel::ReactionsRole).toList();
        FUZZ_CHECK(reactions.size() == note.value(u"reactions").toObject().size(), fuzz::shown(note));
        for (const QVariant &chip : reactions)
            FUZZ_CHECK(
                note.value(u"reactions").toObject().contains(chip.toMap().value(QStringLiteral("type")).toString()),
                fuzz::shown(note));
        const QVariantList replies = value(GuestbookNoteModel::RepliesRole).toList();
        FUZZ_CHECK(replies.size() == note.value(u"replies").toArray().size(), fuzz::shown(note));
        const QString action = value(GuestbookNoteModel::MenuActionRole).toString();
        FUZZ_CHECK(action == guestbook::noteMenuAction(note, ok ? std::optional(id) : std::nullopt), fuzz::shown(note));
        FUZZ_CHECK(value(GuestbookNoteModel::MenuLabelRole).toString() == guestbook::noteMenuLabel(action), action);
        FUZZ_CHECK(value(GuestbookNoteModel::ColorRole).value<QColor>().isValid(), fuzz::shown(note));
        // The rest is read as the card reads it; the rules' own harness checks them.
        for (const GuestbookNoteModel::Role role :
             {GuestbookNoteModel::AuthorRole, GuestbookNoteModel::ContentRole, GuestbookNoteModel::TimeLabelRole,
              GuestbookNoteModel::MoodEmojiRole, GuestbookNoteModel::RotationRole})
            value(role);
    }
    return 0;
}
