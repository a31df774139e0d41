#!/usr/bin/python3
"""Writes charts.fr3: chart objects whose settings are stored the way the designer stores them (a binary
component stream in PropData, the series list as strings of XML attributes). Run from this folder."""
import struct


def short(text):
    data = text.encode('latin-1')
    return bytes([len(data)]) + data


def value(v):
    if isinstance(v, bool):
        return b'\x09' if v else b'\x08'
    if isinstance(v, int):
        if -128 <= v < 128:
            return b'\x02' + struct.pack('<b', v)
        if -32768 <= v < 32768:
            return b'\x03' + struct.pack('<h', v)
        return b'\x04' + struct.pack('<i', v)
    if isinstance(v, tuple) and v[0] == 'ident':
        return b'\x07' + short(v[1])
    if isinstance(v, list):
        return b'\x01' + b''.join(value(item) for item in v) + b'\x00'
    return b'\x06' + short(v)


def obj(cls, name, props, children=()):
    out = short(cls) + short(name)
    for key, v in props:
        out += short(key) + value(v)
    out += b'\x00'
    for child in children:
        out += child
    return out + b'\x00'


def chart_view(name, left, top, width, height, chart_props, series, data):
    stream = b'TPF0' + obj('TChart', 'Chart', chart_props, [obj(c, n, p) for c, n, p in series])
    prop = short('Chart') + b'\x0A' + struct.pack('<i', len(stream)) + stream
    prop += short('ChartElevation') + value(345)
    prop += short('SeriesData') + b'\x01'
    for item in data:
        text = ' ' + ' '.join('%s="%s"' % (k, v.replace('"', '&#34;')) for k, v in item) + ' '
        raw = text.encode('utf-8')
        prop += b'\x0C' + struct.pack('<i', len(raw)) + raw
    prop += b'\x00\x00'
    return ('      <TfrxChartView Name="%s" Left="%s" Top="%s" Width="%s" Height="%s" Frame.Typ="15" PropData="%s"/>\n'
            % (name, left, top, width, height, prop.hex().upper()))


def dataset(labels, values, ds='liste'):
    return [('DataType', 'dtDBData'), ('DataSet', 'frxds' + ds), ('DataSetName', ds), ('SortOrder', 'soNone'),
            ('TopN', '0'), ('XType', 'xtText'), ('Source1', labels), ('Source2', values)]


def fixed(labels, values):
    return [('DataType', 'dtFixedData'), ('Source1', labels), ('Source2', values), ('XType', 'xtText')]


if __name__ == '__main__':
    WHITE = [('Color', ('ident', 'clWhite')), ('Legend.Visible', False), ('View3D', False)]
    views = ''
    # Bar chart over the list: one blue bar per record, the value SAYI (1, 2, 3, 4).
    views += chart_view('ChartSutun', '0', '0', '340', '226,77', WHITE + [('Title.Text.Strings', ['SAYILAR'])],
                        [('TBarSeries', 'Series1', [('SeriesColor', 16711680), ('Marks.Visible', False)])],
                        [dataset('liste."ADI"', 'liste."SAYI"')])
    # Horizontal bars from fixed data: 10 and 40, red.
    views += chart_view('ChartYatay', '378', '0', '340', '226,77', WHITE,
                        [('THorizBarSeries', 'Series1', [('SeriesColor', 255), ('Marks.Visible', False)])],
                        [fixed('az;çok', '10;40')])
    # Pie from fixed data: 50, 30, 20 in the palette's first three colours, with marks and a legend.
    views += chart_view('ChartPasta', '0', '245', '340', '226,77', [('Color', ('ident', 'clWhite'))],
                        [('TPieSeries', 'Series1', [('Marks.Style', ('ident', 'smsLabelValue'))])],
                        [fixed('Elma;Armut;Kiraz', '50;30;20')])
    # A green line rising over the list's values, in the expression form of the fields.
    views += chart_view('ChartCizgi', '378', '245', '340', '226,77', WHITE,
                        [('TLineSeries', 'Series1', [('SeriesColor', 32768), ('LinePen.Width', 3)])],
                        [dataset('<liste."ADI">', '<liste."SAYI"> * 10')])
    # An area, a point series and a kind that is not drawn, side by side in one chart.
    views += chart_view('ChartKarma', '0', '490', '718', '226,77', [('Color', ('ident', 'clWhite'))],
                        [('TAreaSeries', 'Alan', [('SeriesColor', 8421376), ('Title', 'Alan')]),
                         ('TPointSeries', 'Noktalar', [('SeriesColor', 16711935), ('Title', 'Noktalar')]),
                         ('TGanttSeries', 'Gantt1', [])],
                        [fixed('a;b;c;d', '5;15;10;20'), fixed('a;b;c;d', '2;4;6;8'), fixed('a', '1')])

    # Two bar series stacked: blue 10 and 20 under red 30 and 10.
    views += chart_view('ChartYigin', '0', '735', '340', '226,77', WHITE,
                        [('TBarSeries', 'Alt', [('SeriesColor', 16711680), ('MultiBar', ('ident', 'mbStacked')),
                                                ('Marks.Visible', False)]),
                         ('TBarSeries', 'Ust', [('SeriesColor', 255), ('MultiBar', ('ident', 'mbStacked')),
                                                ('Marks.Visible', False)])],
                        [fixed('birinci;ikinci', '10;20'), fixed('birinci;ikinci', '30;10')])
    with open('charts.fr3', 'w', encoding='utf-8') as out:
        out.write('<?xml version="1.0" encoding="utf-8" standalone="no"?>\n'
                  '<TfrxReport Version="6.9.14">\n'
                  '  <Datasets>\n    <item DataSet="frxdsliste" DataSetName="liste"/>\n  </Datasets>\n'
                  '  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" '
                  'TopMargin="10" BottomMargin="10">\n'
                  '    <TfrxReportTitle Name="ReportTitle1" Height="980" Left="0" Top="18,89765" Width="718,1107">\n'
                  + views +
                  '    </TfrxReportTitle>\n  </TfrxReportPage>\n</TfrxReport>\n')
