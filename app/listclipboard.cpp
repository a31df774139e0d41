#include "app/listclipboard.h"

#include "app/listexport.h"

#include <QMimeData>

namespace ruduzav {

using report::ListTable;

namespace {

void appendTabValue(QString& out, const QString& value)
{
    for (const QChar c : value) {
        out += (c == u'\t' || c == u'\n' || c == u'\r') ? QChar(u' ') : c;
    }
}

} // namespace

QString listTabText(const ListTable& table)
{
    QString text;
    for (size_t c = 0; c < table.columns.size(); ++c) {
        if (c > 0) {
            text += u'\t';
        }
        appendTabValue(text, table.columns[c].caption);
    }
    text += u'\n';
    for (const ListTable::Row& row : table.rows) {
        for (qsizetype c = 0; c < qsizetype(table.columns.size()); ++c) {
            if (c > 0) {
                text += u'\t';
            }
            if (c < row.cells.size()) {
                appendTabValue(text, defusedCell(row.cells[c]));
            }
        }
        text += u'\n';
    }
    return text;
}

QString listHtml(const ListTable& table)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>"
                                  "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>");
    for (const ListTable::Column& column : table.columns) {
        html += QLatin1String("<th>") + column.caption.toHtmlEscaped() + QLatin1String("</th>");
    }
    html += QLatin1String("</tr>\n");
    for (const ListTable::Row& row : table.rows) {
        if (row.fill.isValid()) {
            html += QLatin1String("<tr style=\"background-color:") + row.fill.name() + QLatin1String("\">");
        } else {
            html += QLatin1String("<tr>");
        }
        for (qsizetype c = 0; c < qsizetype(table.columns.size()); ++c) {
            const QString value = c < row.cells.size() ? defusedCell(row.cells[c]) : QString();
            html += table.columns[size_t(c)].kind == ListTable::Kind::Text ? QLatin1String("<td>")
                                                                           : QLatin1String("<td align=\"right\">");
            html += value.toHtmlEscaped().replace(u'\n', QLatin1String("<br>")) + QLatin1String("</td>");
        }
        html += QLatin1String("</tr>\n");
    }
    html += QLatin1String("</table></body></html>");
    return html;
}

QMimeData* listMimeData(const ListTable& table)
{
    auto* data = new QMimeData;
    data->setText(listTabText(table));
    data->setHtml(listHtml(table));
    return data;
}

} // namespace ruduzav
