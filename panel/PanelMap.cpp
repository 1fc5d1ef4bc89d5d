// The map of a panel set as a Graphviz graph, and the escaping of control characters that
// the map and the text outputs share.
#include "PanelMap.h"

#include <QHash>
#include <QStringList>

namespace kiki::panel {
namespace {

// Makes a quoted DOT string. A newline becomes \n, which Graphviz draws as a line break, and
// quotes and backslashes get a backslash in front. Going byte by byte works because the bytes of a
// multi-byte UTF-8 character are all 0x80 or above and cannot look like either.
QByteArray dotQuoted(const QString& s) {
    QByteArray out = "\"";
    for (const char c : s.toUtf8()) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + '"';
}

} // namespace

QString withControlsEscaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // A tab becomes \x09 and a newline \x0a. A backslash already in the text is left alone, so
        // the result cannot be turned back with certainty.
        if (c.unicode() < 0x20) {
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

std::string panelMapDot(const PanelSetReport& report) {
    QByteArray out = "digraph panels {\n"
                     "    rankdir=LR;\n"
                     "    node [shape=box];\n";
    QHash<QString, QString> nodeOfFile;
    for (const PanelEntry& p : report.panels) {
        // Filled for all panels before any edge is written, since a switch may lead to a panel
        // later in the list. The name must be escaped as in the node line below, or the edges
        // would create a second node.
        nodeOfFile.insert(p.file, withControlsEscaped(p.identifier));
        const QString label =
            p.read
                ? QStringLiteral(u"%1\n%2 セル").arg(withControlsEscaped(p.identifier)).arg(p.cells)
                : QStringLiteral(u"%1\n読めません").arg(withControlsEscaped(p.identifier));
        out += "    " + dotQuoted(withControlsEscaped(p.identifier)) +
               " [label=" + dotQuoted(label) + (p.read ? "" : ", style=dashed") + "];\n";
    }
    QStringList missing;
    QByteArray missingEdges;
    for (const PanelEntry& p : report.panels) {
        for (const PanelSwitch& s : p.switches) {
            const QByteArray label = QByteArray::number(s.cell);
            if (s.missing) {
                // Several switches to the same missing panel share one node but keep an edge each.
                if (!missing.contains(withControlsEscaped(s.target))) {
                    missing << withControlsEscaped(s.target);
                }
                // The prefix keeps this node apart from a panel whose identifier equals the
                // target. These edges wait until the cluster has declared its nodes.
                missingEdges +=
                    "    " + dotQuoted(withControlsEscaped(p.identifier)) + " -> " +
                    dotQuoted(QStringLiteral("missing:") + withControlsEscaped(s.target)) +
                    " [label=\"" + label + "\", color=red, fontcolor=red, style=dashed];\n";
            } else {
                // A target file that is not among the panels falls back to the target's own name.
                out += "    " + dotQuoted(withControlsEscaped(p.identifier)) + " -> " +
                       dotQuoted(nodeOfFile.value(s.targetFile, withControlsEscaped(s.target))) +
                       " [label=\"" + label + "\"];\n";
            }
        }
    }
    if (!missing.isEmpty()) {
        out += "    subgraph cluster_missing {\n"
               "        label=\"" +
               QStringLiteral(u"ないパネル").toUtf8() +
               "\";\n"
               "        color=red;\n"
               "        fontcolor=red;\n"
               "        style=dashed;\n";
        for (const QString& m : std::as_const(missing)) {
            out += "        " + dotQuoted(QStringLiteral("missing:") + m) +
                   " [label=" + dotQuoted(m) + ", color=red, fontcolor=red, style=dashed];\n";
        }
        out += "    }\n";
        out += missingEdges;
    }
    out += "}\n";
    return out.toStdString();
}

} // namespace kiki::panel
