#!/usr/bin/python3
"""Writes crosstab.fr3: two cross-tabs over the "satis" dataset with their sample memos stored the way the
designer stores them (an XML text in the Memos attribute, numbered items written <item N/>). Run here."""


def escape(text):
    # as the designer writes attribute values: & < > " as decimal character references
    for c, ref in (('&', '&#38;'), ('<', '&#60;'), ('>', '&#62;'), ('"', '&#34;')):
        text = text.replace(c, ref)
    return '"' + text + '"'


def memo(name, text, extra=''):
    return ('<TfrxMemoView Name="%s" Left="0" Top="0" Width="60" Height="22" Font.Charset="1" Font.Color="0" '
            'Font.Height="-13" Font.Name="Arial" Font.Style="0" Frame.Typ="15" GapX="3" GapY="3" HAlign="haCenter" '
            'VAlign="vaCenter" Text="%s"%s/>' % (name, text, extra))


def memos(function, total, rowsort='<item 1/>'):
    return ('<?xml version="1.0" encoding="utf-16" standalone="no"?><cross>'
            '<cellmemos>' + memo('Cell0', '0', ' HAlign="haRight" DisplayFormat.FormatStr="%2.2n" '
                                 'DisplayFormat.Kind="fkNumeric"') + '</cellmemos>'
            '<cellheadermemos>' + memo('CellHeader0', 'TUTAR') + '</cellheadermemos>'
            '<columnmemos>' + memo('Column0', 'YIL', ' Font.Style="1"') + '</columnmemos>'
            '<columntotalmemos>' + memo('ColumnTotal0', total, ' Font.Style="1"') + '</columntotalmemos>'
            '<cornermemos>' + memo('Corner0', 'Bölge') + '</cornermemos>'
            '<rowmemos>' + memo('Row0', 'BOLGE') + '</rowmemos>'
            '<rowtotalmemos>' + memo('RowTotal0', 'GENEL TOPLAM', ' Font.Style="1" Color="15000804"') + '</rowtotalmemos>'
            '<cellfunctions><item %d/></cellfunctions><columnsort><item 0/></columnsort><rowsort>%s</rowsort>'
            '</cross>' % (function, rowsort))


def cross(name, top, function, total, extra=''):
    return ('      <TfrxDBCrossView Name="%s" Left="0" Top="%s" Width="200" Height="60" DataSet="frxdssatis" '
            'DataSetName="satis" RowFields.Text="BOLGE" ColumnFields.Text="YIL" CellFields.Text="TUTAR"%s Memos=%s/>\n'
            % (name, top, extra, escape(memos(function, total))))


with open('crosstab.fr3', 'w', encoding='utf-8') as out:
    out.write('<?xml version="1.0" encoding="utf-8" standalone="no"?>\n<TfrxReport Version="6.9.14">\n'
              '  <Datasets>\n    <item DataSet="frxdssatis" DataSetName="satis"/>\n  </Datasets>\n'
              '  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" '
              'TopMargin="10" BottomMargin="10">\n'
              '    <TfrxReportTitle Name="ReportTitle1" Height="30" Left="0" Top="18,89765" Width="718,1107">\n'
              '      <TfrxMemoView Name="Baslik" Left="0" Top="0" Width="400" Height="22" Text="SATIŞ TABLOSU"/>\n'
              '    </TfrxReportTitle>\n'
              '    <TfrxReportSummary Name="Ozet" Height="160" Left="0" Top="100" Width="718,1107">\n'
              + cross('Toplamlar', '0', 1, 'TOPLAM')
              + cross('Sayilar', '80', 5, 'ADET', ' ShowColumnTotal="False"') +
              '      <TfrxMemoView Name="Alt" Left="0" Top="140" Width="400" Height="18" Text="TABLO SONU"/>\n'
              '    </TfrxReportSummary>\n  </TfrxReportPage>\n</TfrxReport>\n')

# Two row levels, region and city: a subtotal line after each region's cities.
with open('crosstab_levels.fr3', 'w', encoding='utf-8') as out:
    out.write('<?xml version="1.0" encoding="utf-8" standalone="no"?>\n<TfrxReport Version="6.9.14">\n'
              '  <Datasets>\n    <item DataSet="frxdssatis" DataSetName="satis"/>\n  </Datasets>\n'
              '  <TfrxReportPage Name="Page1">\n'
              '    <TfrxReportTitle Name="ReportTitle1" Height="60" Left="0" Top="18,89765" Width="718,1107">\n'
              '      <TfrxDBCrossView Name="Duzeyler" Left="0" Top="0" Width="200" Height="60" DataSet="frxdssatis" '
              'DataSetName="satis" RowFields.Text="BOLGE&#13;&#10;IL" ColumnFields.Text="YIL" CellFields.Text="TUTAR" '
              'Memos=%s/>\n    </TfrxReportTitle>\n  </TfrxReportPage>\n</TfrxReport>\n'
              % escape(memos(1, 'TOPLAM', '<item 0/><item 0/>')))
