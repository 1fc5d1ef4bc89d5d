/*
 * Turns a folder of panels into one HTML page that needs no script. The lint runs first and its
 * report drives the drawing: each panel's table and bitmap are read again, its cells laid as links
 * or notes over the picture, its problems listed below. Panel sections are built before the index
 * and the head, because drawing them collects the picture sizes and style rules that those two
 * use. Moving between panels rests on the CSS :target rule, so the section ids, the links and the
 * picture classes must all come from the same id.
 */
#include "SiteExport.h"

#include "BmpFile.h"
#include "CPanelTable.h"
#include "CellWords.h"
#include "Cp932.h"
#include "Folders.h"
#include "MessageBox.h"
#include "PanelMap.h"
#include "PanelSet.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QSet>

namespace kiki::panel {
namespace {

// Control characters go first, then the HTML characters, the double quote among them, so the
// result also fits a double-quoted attribute. A line break would come out as \x0A; callers that
// want to keep one must deal with it beforehand.
QString esc(const QString& text) {
    return withControlsEscaped(text).toHtmlEscaped();
}

// An attribute's text: line breaks kept as the tooltip shows them.
QString attr(const QString& text) {
    // Split before escaping, or the breaks would become \x0A; joined after it, or the & of &#10;
    // would itself be escaped.
    QStringList lines = text.split(u'\n');
    for (QString& l : lines) {
        l = esc(l);
    }
    return lines.join(QStringLiteral("&#10;"));
}

// A section id for an identifier: ASCII letters and digits as they are, anything else by
// its code.
QString sectionId(const QString& identifier) {
    QString id = QStringLiteral("panel-");
    for (const QChar c : identifier) {
        if (c.unicode() < 0x80 && c.isLetterOrNumber()) {
            id += c;
        } else {
            // Four hexadecimal digits per code unit: U+3042 gives "panel-u3042", and a character
            // outside the BMP gives two such groups, one for each surrogate. The id thus stays
            // plain ASCII and serves unquoted as a CSS class name too.
            id += QStringLiteral("u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return id;
}

// A picture as a data URL. A panel picture has few colours: stored with a palette it takes
// a fraction of the room.
QByteArray pngDataUrl(const QImage& picture) {
    // With 32 bits per pixel each scan line can be read as an array of QRgb below.
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    // Both loops stop at the 257th colour: by then a palette is ruled out, and the rest of the
    // picture need not be looked at.
    for (int y = 0; y < image.height() && colours.size() <= 256; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width() && colours.size() <= 256; ++x) {
            colours.insert(line[x]);
        }
    }
    if (colours.size() <= 256) {
        QList<QRgb> table(colours.cbegin(), colours.cend());
        // A QSet has no fixed order; sorting makes the same picture give the same palette.
        std::sort(table.begin(), table.end());
        // Every colour of the picture is in the table, so the conversion to 8 bits loses nothing.
        image = image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // For PNG, quality 0 asks for the strongest compression, not for a worse picture.
    image.save(&buffer, "PNG", 0);
    return "data:image/png;base64," + png.toBase64();
}

QString percent(double part, double whole) {
    return QString::number(whole > 0 ? part * 100.0 / whole : 0.0, 'f', 4) + u'%';
}

// A panel shows only while the address's fragment names it, and the index hides meanwhile. A link
// to #index targets no panel, so the index comes back, as it does with no fragment at all.
const char* const Style = R"(
body { font-family: sans-serif; margin: 1em; color: #111; background: #fff; }
.panel { display: none; }
.panel:target { display: block; }
body:has(.panel:target) #index { display: none; }
ul.index { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 1em; }
ul.index > li { width: 180px; }
.thumb { display: block; width: 160px; border: 1px solid #888; background-size: 100% 100%; }
.problems { color: #a00; font-size: 90%; padding-left: 1.2em; }
.pic { position: relative; max-width: 100%; background-size: 100% 100%; }
.cell { position: absolute; box-sizing: border-box; display: block; }
.cell:hover, .cell:focus { outline: 3px solid #e00; outline-offset: -3px; }
.cell.missing { outline: 2px dashed #e00; outline-offset: -2px; background: rgba(255, 0, 0, 0.2); }
.sr { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); white-space: nowrap; }
)";

// Good for one build: the output is moved out at the end, while the ids, sizes and picture rules
// stay filled.
class Page {
public:
    explicit Page(const QString& folder) : folder_(folder) {}

    QByteArray build(const PanelSetReport& report) {
        // All ids are known before any section is written, since a cell may switch to a panel that
        // comes later in the list.
        for (const PanelEntry& p : report.panels) {
            idOfFile_.insert(p.file, sectionId(p.identifier));
        }
        for (const PanelEntry& p : report.panels) {
            panelSection(p, report.problemsOf(p.file));
        }
        QByteArray sections;
        // Each swap takes the text written so far and leaves out_ empty for the next part; the
        // parts are put together in page order afterwards.
        std::swap(out_, sections);
        index(report);
        QByteArray body;
        std::swap(out_, body);
        out_ += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                // Nothing but the page itself: no request leaves the file.
                "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                "img-src data:; style-src 'unsafe-inline'\">\n";
        line(QStringLiteral(u"<title>パネル一覧（%1 枚）</title>").arg(report.panels.size()));
        out_ += "<style>";
        out_ += Style;
        // Each picture once, shared by the index's thumbnail and the panel.
        out_ += pictures_;
        out_ += "</style>\n</head>\n<body>\n";
        out_ += body;
        out_ += sections;
        out_ += "</body>\n</html>\n";
        return std::move(out_);
    }

private:
    void line(const QString& text) { out_ += text.toUtf8() + '\n'; }

    void index(const PanelSetReport& report) {
        line(QStringLiteral(u"<section id=\"index\" aria-labelledby=\"index-title\">"));
        line(QStringLiteral(u"<h1 id=\"index-title\">パネル一覧</h1>"));
        line(QStringLiteral(u"<p>%1 枚のパネル。セルを選ぶと、ホストが切り替えるようにそのパネル"
                            u"へ移ります。このページは見るためのもので、機器には何も送りません。"
                            u"</p>")
                 .arg(report.panels.size()));
        out_ += "<ul class=\"index\">\n";
        for (const PanelEntry& p : report.panels) {
            out_ += "<li>";
            line(QStringLiteral(u"<a href=\"#%1\">").arg(idOfFile_.value(p.file)));
            // Only panels whose picture was drawn have a size here; the others are listed without
            // a thumbnail. The id used as a class brings in the picture rule.
            if (const auto t = sizes_.constFind(p.file); t != sizes_.cend()) {
                line(QStringLiteral(u"<span class=\"thumb %1\" style=\"aspect-ratio: %2 / %3\">"
                                    u"</span>")
                         .arg(idOfFile_.value(p.file))
                         .arg(t->width())
                         .arg(t->height()));
            }
            line(QStringLiteral(u"パネル %1</a>").arg(esc(p.identifier)));
            line(QStringLiteral(u"<div>%1、%2</div>")
                     .arg(esc(p.file), p.read ? QStringLiteral(u"%1 セル").arg(p.cells)
                                              : QStringLiteral(u"読めません")));
            const auto problems = report.problemsOf(p.file);
            if (!problems.empty()) {
                line(QStringLiteral(u"<ul class=\"problems\" aria-label=\"問題 %1 件\">")
                         .arg(problems.size()));
                for (const PanelProblem& pr : problems) {
                    line(QStringLiteral(u"<li>%1%2</li>")
                             .arg(pr.cell >= 0 ? QStringLiteral(u"セル%1: ").arg(pr.cell)
                                               : QString(),
                                  esc(pr.text)));
                }
                out_ += "</ul>\n";
            }
            out_ += "</li>\n";
        }
        out_ += "</ul>\n</section>\n";
    }

    void panelSection(const PanelEntry& p, const std::vector<PanelProblem>& problems) {
        const QString id = idOfFile_.value(p.file);
        line(QStringLiteral(u"<section class=\"panel\" id=\"%1\" aria-labelledby=\"%1-title\">")
                 .arg(id));
        // All texts go into one arg call: chained calls would take a "%1" inside a file name for a
        // placeholder. The same holds wherever a name or problem text is filled in beside others.
        line(QStringLiteral(u"<h2 id=\"%1-title\">パネル %2（%3）</h2>")
                 .arg(id, esc(p.identifier), esc(p.file)));
        line(QStringLiteral(u"<p><a href=\"#index\">パネル一覧へ</a></p>"));
        CPanelTable table;
        // A table the lint could not read is not tried again. One that was read then may still
        // fail now, if the file has changed since.
        const QString result =
            p.read ? table.ReadTable(folders::toPath(QDir(folder_).filePath(p.file)))
                   : tableFaultText();
        const QImage picture =
            result.isEmpty() ? readBmpFile(folders::fromPath(table.GetBitmapPath())) : QImage();
        // Without a table or picture there is nothing to lay cells on. The section is still
        // written with the reason, so links to this panel lead somewhere.
        if (!result.isEmpty() || picture.isNull()) {
            line(QStringLiteral(u"<p>%1</p>")
                     .arg(esc(!result.isEmpty() ? result
                                                : QStringLiteral(u"ビットマップ「%1」が読めません")
                                                      .arg(cp932::toUnicode(table.BitmapName)))));
            for (const PanelProblem& pr : problems) {
                line(QStringLiteral(u"<p class=\"problems\">%1</p>").arg(esc(pr.text)));
            }
            line(QStringLiteral("</section>"));
            return;
        }
        sizes_.insert(p.file, picture.size());
        pictures_ +=
            "." + id.toUtf8() + " { background-image: url(" + pngDataUrl(picture) + "); }\n";
        // By cell index, as the lint recorded them. The pointers go into the report's own entry,
        // which outlives this call.
        QHash<int, const PanelSwitch*> switches;
        for (const PanelSwitch& s : p.switches) {
            switches.insert(s.cell, &s);
        }
        const int w = picture.width();
        const int h = picture.height();
        // The picture's own width is the upper bound; on a narrower window max-width shrinks the
        // box and aspect-ratio keeps its shape.
        line(QStringLiteral(u"<div class=\"pic %1\" style=\"width: %2px; aspect-ratio: %2 / %3\">")
                 .arg(id)
                 .arg(w)
                 .arg(h));
        // Guards the division and remainder below against a table with zero columns.
        const int columns = std::max(1, table.Columns);
        for (const CButtonInfo& cell : table.Buttons) {
            const CellCode& code = cell.Code;
            if (code[0] == ' ' && code[1] == ' ') {
                continue; // an empty cell does nothing
            }
            // Cells are numbered row by row from 0: with 5 columns, cell 7 is row 1, column 2.
            const int row = cell.Index / columns;
            const int col = cell.Index % columns;
            QString title = cellSummary(cell);
            const QString place =
                QStringLiteral(u"セル%1（行%2 列%3）").arg(cell.Index).arg(row).arg(col);
            QString href;
            QString cls = QStringLiteral("cell");
            if (code[0] == 'G') {
                const PanelSwitch* s = switches.value(cell.Index);
                // targetFile has the folder's spelling when the target was found, which is also
                // the key of idOfFile_. A cell the lint did not record as a switch gives a null
                // pointer and is marked missing as well.
                if (s && !s->missing && idOfFile_.contains(s->targetFile)) {
                    href = u'#' + idOfFile_.value(s->targetFile);
                } else {
                    cls += QStringLiteral(" missing");
                    title += QStringLiteral(u"\n切替先のパネルがありません");
                }
            } else if (code[0] == 'Q') {
                href = QStringLiteral("#index");
                title += QStringLiteral(u"\nパネル一覧へ戻ります");
            }
            // Shares of the picture rather than pixels, so that cells stay in place when the box
            // shrinks. Column 2 with buttons 64 wide on a picture 640 wide starts at 128, which is
            // 20.0000%.
            const QString style =
                QStringLiteral("left: %1; top: %2; width: %3; height: %4")
                    .arg(percent(double(col) * table.ButtonWidth, w),
                         percent(double(row) * table.ButtonHeight, h),
                         percent(table.ButtonWidth, w), percent(table.ButtonHeight, h));
            // For screen readers, on one line: breaks are replaced in a copy, before esc could
            // turn them into \x0A, and title keeps its own for the tooltip. place holds only fixed
            // words and numbers and needs no escaping.
            const QString spoken = place + QStringLiteral(u": ") +
                                   esc(QString(title).replace(u'\n', QStringLiteral(u"、")));
            if (!href.isEmpty()) {
                line(QStringLiteral(u"<a class=\"%1\" href=\"%2\" title=\"%3\" style=\"%4\">"
                                    u"<span class=\"sr\">%5</span></a>")
                         .arg(cls, href, attr(title), style, spoken));
            } else {
                // A cell that leads nowhere is no link, so tabindex makes it reachable by keyboard
                // and lets the focus outline show.
                line(
                    QStringLiteral(u"<span class=\"%1\" tabindex=\"0\" role=\"note\" "
                                   u"title=\"%2\" style=\"%3\"><span class=\"sr\">%4</span></span>")
                        .arg(cls, attr(title), style, spoken));
            }
        }
        out_ += "</div>\n";
        for (const PanelProblem& pr : problems) {
            line(QStringLiteral(u"<p class=\"problems\">%1%2</p>")
                     .arg(pr.cell >= 0 ? QStringLiteral(u"セル%1: ").arg(pr.cell) : QString(),
                          esc(pr.text)));
        }
        line(QStringLiteral("</section>"));
    }

    QString folder_;
    QByteArray out_;
    QHash<QString, QString> idOfFile_;
    // Filled by panelSection and read by index, which therefore has to run after it.
    QHash<QString, QSize> sizes_;
    QByteArray pictures_; // a style rule per picture
};

} // namespace

std::optional<QByteArray> siteHtml(const QString& folder, QString* reason) {
    // The empty publish folder leaves out the comparison with published copies. No stop flag is
    // passed, so an empty result means the folder itself could not be checked, and reason says
    // why.
    const std::optional<PanelSetReport> report = checkPanelSet(folder, QString(), reason);
    if (!report) {
        return std::nullopt;
    }
    // The tables are read again to draw them; every question is answered yes, as the lint
    // answers them, and none is shown.
    ScriptedMessageBox quiet(MessageBox::Answer::Yes, ScriptedMessageBox::Scope::Thread);
    return Page(folder).build(*report);
}

} // namespace kiki::panel
