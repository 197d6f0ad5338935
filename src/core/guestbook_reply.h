#pragma once

#include <QJsonObject>
#include <QStringList>

// The wall's replies as the server sent them, with the key order of the
// tables the wall shows in order, as the server wrote it: QJsonObject sorts
// its keys.
struct GuestbookNote
{
    QJsonObject values;
    QStringList reactionOrder; // of "reactions"
};

struct GuestbookConfig
{
    QJsonObject values;
    QStringList moodOrder;     // of "mood_tags"
    QStringList reactionOrder; // of "reaction_types"
};
