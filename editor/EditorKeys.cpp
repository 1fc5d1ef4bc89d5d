/*
 * Holds the panel editor's key list as display text and opens it as a help box on F1. The table
 * only describes keys: the handlers are in TPanelEditFm and TPanelPicture, so a key changed there
 * must be changed here by hand, except the command view's, which is read from commandViewKey().
 */
#include "EditorKeys.h"

#include "CommandOverlay.h"
#include "MessageBox.h"

#include <QShortcut>
#include <QStringList>
#include <QWidget>

namespace kiki::editor {

const std::vector<EditorKey>& panelEditorKeys() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Row order is the order shown in the help.
    static const std::vector<EditorKey> keys = {
        {QStringLiteral(u"← → ↑ ↓"), QStringLiteral(u"となりのセルへ")},
        {QStringLiteral(u"Home / End"), QStringLiteral(u"行の最初 / 最後のセルへ")},
        {QStringLiteral(u"Ctrl+Home / Ctrl+End"), QStringLiteral(u"最初 / 最後のセルへ")},
        {QStringLiteral(u"PageUp / PageDown"), QStringLiteral(u"画面に入る行数だけ上 / 下へ")},
        {QStringLiteral(u"Enter / Space"), QStringLiteral(u"コマンド登録 (左クリック)")},
        {QStringLiteral(u"Shift+F10 / アプリケーションキー"),
         QStringLiteral(u"文字列入力 (右クリック)")},
        {QStringLiteral(u"Ctrl+Z"), QStringLiteral(u"元に戻す")},
        {QStringLiteral(u"Ctrl+Y / Ctrl+Shift+Z"), QStringLiteral(u"やり直し")},
        {QStringLiteral(u"Ctrl+C"), QStringLiteral(u"セルのコマンドをコピー")},
        {QStringLiteral(u"Ctrl+V"), QStringLiteral(u"セルにコマンドを貼り付け")},
        {QStringLiteral(u"Delete"), QStringLiteral(u"セルのコマンドを消す (なし)")},
        {commandViewKey().toString(QKeySequence::NativeText),
         QStringLiteral(u"全セルのコマンド表示の切替")},
        {QStringLiteral(u"Tab"), QStringLiteral(u"ボタンへ")},
        {QStringLiteral(u"F1"), QStringLiteral(u"このキー一覧")},
    };
    return keys;
}

QString panelEditorKeysText() {
    QStringList lines;
    for (const EditorKey& key : panelEditorKeys()) {
        // + binds tighter than <<, so each key appends one string, such as "Ctrl+Z：元に戻す".
        lines << key.keys + QStringLiteral(u"：") + key.action;
    }
    return lines.join(u'\n');
}

QString panelEditorKeysHint() {
    return QStringLiteral(u"F1: キー操作の一覧\n%1: 全セルのコマンド表示の切替")
        .arg(commandViewKey().toString(QKeySequence::NativeText));
}

void installPanelEditorKeyHelp(QWidget* window) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    // Fires whichever child has the focus, the picture or a button.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window] {
        kiki::MessageBox::info(window, panelEditorKeysText(), QStringLiteral(u"キー操作"));
    });
}

} // namespace kiki::editor
