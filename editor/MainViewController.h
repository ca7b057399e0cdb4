// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/EditorContext.h"
#include "store/NoteEdit.h"
#include "store/WriteBatch.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

namespace Ui {
class MainViewController;
}
class EditorButton;
class NoteView;

// The note editor: one note in a text view, note buttons, pin and menu.
// Built ahead of time, it reads the store when first shown (viewDidLoad)
// and stores the text before every switch and when it is hidden.
class MainViewController final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal currentNoteAlpha = 1.0;
    static constexpr qreal otherNoteAlpha = 0.4;
    static constexpr qreal pinnedAlpha = 0.8;
    static constexpr qreal unpinnedAlpha = 0.3;

    explicit MainViewController(const EditorContext &context, QWidget *parent = nullptr);
    ~MainViewController() override;

    static std::unique_ptr<MainViewController> makeController(const EditorContext &context);
    // What an editor opened on note would show: typing an earlier run could
    // not store, else the stored text.
    static QString textToShow(const EditorContext &context, qint64 note);

    NoteView *noteView() const;

    qint64 currentNote() const { return m_currentNote; }
    QString currentFont() const { return m_currentFont; }
    bool isWindow() const { return m_isWindow; }
    void setIsWindow(bool isWindow) { m_isWindow = isWindow; }
    bool isViewLoaded() const { return m_viewLoaded; }

    // Loads the stored font ahead, so that the first showing only lays out the note.
    void warmUp();
    void viewDidLoad();
    void viewWillDisappear();
    // Stores the text on screen under the note on screen; false if the store refused.
    // settings: what goes to the store after the note, in its transaction.
    [[nodiscard]] bool saveText(const WriteBatch &settings = {});
    // Adds text at the end of the note on screen as the user's typing (one
    // undo step, kept for recovery at once, stored when the editor closes);
    // false when the note takes no typing now, and error says why.
    [[nodiscard]] bool appendText(const QString &text, QString *error);
    // Shows the current note again from the store (once the store file,
    // waited for, could be opened); nothing was typed to keep.
    void reloadNote();
    // The writes another program's lock held up are stored: when one of them
    // replaced the text this editor handed over behind them (a restore), and
    // nothing was typed since, the editor shows what is stored, so that its
    // close does not undo that write.
    void followLandedWrites();
    // Stores the note on screen, then shows button index's note (0-4; in
    // three-note mode 1-3, and 0 means note 1), counted in the store's mode.
    void switchToNote(int index);

signals:
    // The user pinned (true) or unpinned the note; the pin is stored already.
    void pinChanged(bool pinned);
    // The menu button: the shell shows its menu.
    void menuRequested();

public slots:
    void switchToNote0WithSender(QObject *sender);
    void switchToNote1WithSender(QObject *sender);
    void switchToNote2WithSender(QObject *sender);
    void switchToNote3WithSender(QObject *sender);
    void switchToNote4WithSender(QObject *sender);
    void switchStickyWithSender(QObject *sender);
    void showMenuWithSender(QObject *sender);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Back from the settings, the note buttons follow the note mode chosen there.
    void changeEvent(QEvent *event) override;
    // Ctrl with the key of a digit that needs Shift on this layout (AZERTY's
    // "&" key is its 1) is that digit's note key too.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showCurrentNote();
    // The note buttons of the store's mode: which show, their keys, which is marked.
    void layOutNoteButtons();
    // A note button's action: the note that button shows in the buttons on screen.
    void switchToButtonNote(int index);
    void showNote(qint64 target);
    void applyFont(double size);
    void nameNoteButton(EditorButton &button, int note);
    void updatePinAlpha();
    void didScroll(QObject *scrollView);
    // Keeps the whole text on screen as the note's unsaved typing.
    void keepUnsavedTyping();
    // Keeps the typing since the last time: its edits, appended to the
    // note's journal, or the whole text where the view lost track of them.
    void keepRecentTyping();
    // Says above the text when what is typed cannot reach the store.
    void updateProblemLabel();

    std::unique_ptr<Ui::MainViewController> m_ui;
    EditorContext m_context;
    std::array<EditorButton *, 5> m_noteButtons{};
    qint64 m_currentNote = 1;
    bool m_fiveButtons = false; // the buttons on screen are those of five-note mode
    QString m_currentFont = QStringLiteral("Courier New");
    QString m_baseText; // the note's stored text that what is on screen was typed over
    std::optional<QString> m_handedOver; // stored behind another program's lock, not yet in
    bool m_isWindow = false;
    bool m_viewLoaded = false;
    bool m_filling = false;     // the program, not the user, is changing the text
    QList<NoteEdit> m_edits;    // typed since they were last kept
    bool m_wholeNeeded = false; // the edits do not say what is on screen: keep all of it
    QTimer m_recoveryTimer;     // single shot a second after unkept typing; nothing runs while idle
};
