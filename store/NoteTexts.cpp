// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteTexts.h"

#include "BuildConfig.h"

namespace NoteTexts {

// Turns a note number into its storage key, and a key into the text shown while nothing is stored
// under it. The two functions share one spelling of the keys: if it changed in only one, note 2
// would miss its branch and show the welcome text.
QString keyForNote(qint64 note)
{
    // Note 1 carries no number: 1 gives "note", while 4 gives "note-4".
    if (note == 1)
        return QStringLiteral("note");
    return QStringLiteral("note-") + QString::number(note);
}

QString defaultTextForKey(const QString &key)
{
    if (key == u"note-2")
        return QStringLiteral(
            "This is your second note. Use Ctrl + 1 or Ctrl + 3 to switch notes.");
    if (key == u"note-3")
        return QStringLiteral("This is your third note! Go to the settings (by right-clicking the "
                              "Scrivlet icon) to activate two additional notes in case you need "
                              "more space.");
    if (key == u"note-4")
        return QStringLiteral("This is note #4.\n\nCheck out Ticklet if you haven't already! More "
                              "at ") +
               QLatin1String(BuildConfig::websiteHost) + u'.';
    if (key == u"note-5")
        return QStringLiteral("This is your fifth and last note.\n\nDid you know that Scrivlet has "
                              "a new windowed mode?\nCheck it out by right-clicking the tray "
                              "icon and selecting \"Windowed Mode\"!");
    // "note" has no branch above, so note 1 gets its text here.
    return QStringLiteral(
        "Welcome to Scrivlet! Use Ctrl + 2 or click on the circle below to switch "
        "to the second note.");
}

} // namespace NoteTexts
