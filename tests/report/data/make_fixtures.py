#!/usr/bin/env python3
"""Writes the small report templates of the report tests, in the form the
designer writes them: attributes only, binary PropData as upper-case hex,
some values as raw GBK bytes, some numbers with a decimal comma.
Run from this folder: python3 make_fixtures.py"""

import struct

def esc(text):
    return (text.replace('&', '&#38;').replace('"', '&#34;').replace('<', '&#60;')
                .replace('>', '&#62;').replace('\r\n', '&#13;&#10;'))

def attrs(**kw):
    out = b''
    for k, v in kw.items():
        k = k.replace('__', '.')
        if isinstance(v, bytes):
            out += b' ' + k.encode() + b'="' + v + b'"'
        else:
            out += b' ' + k.encode() + b'="' + esc(str(v)).encode('utf-8') + b'"'
    return out

def el(name, children=(), **kw):
    head = b'<' + name.encode() + attrs(**kw)
    if not children:
        return head + b'/>'
    return head + b'>' + b''.join(children) + b'</' + name.encode() + b'>'

def gbk(text):
    return esc(text).encode('gbk')

def prop_binary(name, payload):
    return bytes([len(name)]) + name.encode() + b'\x0a' + struct.pack('<I', len(payload)) + payload

def picture(class_name, data, with_size):
    payload = bytes([len(class_name)]) + class_name.encode()
    if with_size:
        payload += struct.pack('<I', len(data))
    payload += data
    return prop_binary('Data', payload).hex().upper().encode()

def string_list(name, items):
    out = bytes([len(name)]) + name.encode() + b'\x01'
    for s in items:
        b = s.encode('utf-8')
        out += b'\x0c' + struct.pack('<I', len(b)) + b
    return out + b'\x00'

def write(path, root):
    with open(path, 'wb') as f:
        f.write(b'<?xml version="1.0" encoding="utf-8"?>\n' + root + b'\n')

def memo(name, left, top, width, height, text, **kw):
    base = dict(Name=name, Left=left, Top=top, Width=width, Height=height,
                Font__Charset='1', Font__Color='0', Font__Height='-13', Font__Name='Arial',
                Font__Style='0', ParentFont='False', Text=text)
    base.update(kw)
    return el('TfrxMemoView', **base)

def page(children, **kw):
    base = dict(Name='Page1', PaperWidth='210', PaperHeight='297', PaperSize='9', LeftMargin='10',
                RightMargin='10', TopMargin='10', BottomMargin='10')
    base.update(kw)
    return el('TfrxReportPage', children, **base)

def features():
    bmp = open('pictures/red.bmp', 'rb').read()
    png = open('pictures/green.png', 'rb').read()
    jpg = open('pictures/blue.jpg', 'rb').read()
    rtf = (b'{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\\'cb\\\'ce\\\'cc\\\'e5;}}'
           b'\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs20 \\\'b1\\\'b8\\\'d7\\\'a2\\\'a3\\\'ba [db."findings"]\\par}\r\n\x00')
    root_prop = (string_list('Datasets', [' DataSet="DM.dbDataset" DataSetName="db"'])
                 + string_list('Variables', [' Name=" 分类"', ' Name="Hospital" Value="\'第一医院\'"']))
    title = el('TfrxReportTitle', [
        el('TfrxMemoView', Name='Title', Left='0', Top='0', Width='718,1107', Height='37,7953',
           Font__Charset=b'134', Font__Color=b'255', Font__Height=b'-24', Font__Name=gbk('黑体'),
           Font__Style=b'1', HAlign=b'haCenter', ParentFont=b'False', Text=gbk('超声检查报告单')),
    ], Name='ReportTitle1', Height='45,35436', Left='0', Top='18,89765', Width='718,1107')
    header = el('TfrxPageHeader', [
        memo('HeaderText', 0, 0, 300, 18.89765, '页眉 [Hospital]'),
    ], Name='PageHeader1', Height='22,67718', Left='0', Top='90', Width='718,1107')
    master = el('TfrxMasterData', [
        memo('NameLabel', 0, 0, 200, 18.89765, '姓名：[db."name"]'),
        memo('hostname', 200, 0, 300, 18.89765, '', Frame__Typ='15', Frame__Width='2', Frame__Color='16711680'),
        el('TfrxPictureView', Name='Picture1', Left='0', Top='20', Width='64', Height='32', Picture__PropData=picture('TBitmap', bmp, True)),
        el('TfrxPictureView', Name='Picture2', Left='70', Top='20', Width='64', Height='32', Picture__PropData=picture('TdxSmartImage', png, False)),
        el('TfrxPictureView', Name='Picture3', Left='140', Top='20', Width='64', Height='32', KeepAspectRatio='False', Picture__PropData=picture('TJPEGImage', jpg, True)),
        el('TfrxPictureView', Name='Metafile1', Left='210', Top='20', Width='64', Height='32', Picture__PropData=picture('TMetafile', b'\x01\x00\x00\x00' + b'\x00' * 40, True)),
        el('TfrxPictureView', Name='logo', Left='280', Top='20', Width='64', Height='32'),
        el('TfrxRichView', Name='Rich1', Left='0', Top='60', Width='400', Height='20', GapX='2', GapY='1',
           PropData=prop_binary('RichEdit', rtf).hex().upper().encode()),
        el('TfrxGradientView', Name='Gradient1', Left='420', Top='60', Width='100', Height='20', BeginColor='255', EndColor='16711680', Style='gsHorizontal'),
        el('TfrxShapeView', Name='Shape1', Left='530', Top='60', Width='40', Height='20', Shape='skEllipse', Color='65280'),
        el('TfrxLineView', Name='Line1', Left='0', Top='85', Width='718,1107', Height='0', Color='0', Frame__Typ='4'),
        el('TfrxChartView', Name='Chart1', Left='600', Top='0', Width='100', Height='50'),
        el('TfrxDBCrossView', Name='Cross1', Left='600', Top='0', Width='100', Height='50'),
        el('TfrxOLEView', Name='Ole1', Left='600', Top='0', Width='100', Height='50'),
        el('TfrxBarCodeView', Name='BarCode1', Left='600', Top='0', Width='100', Height='50', Expression='x', FutureProperty='1'),
    ], Name='MasterData1', Height='90', Left='0', Top='150', Width='718,1107', DataSet='DM.dbDataset')
    footer = el('TfrxPageFooter', [
        memo('PageNo', 0, 0, 300, 18.89765, '第[Page#]页 共[TotalPages#]页'),
    ], Name='PageFooter1', Height='22,67718', Left='0', Top='60', Width='718,1107')
    summary = el('TfrxReportSummary', [memo('SummaryText', 0, 0, 300, 18.89765, '报告结束')],
                 Name='ReportSummary1', Height='22,67718', Left='0', Top='400', Width='718,1107')
    loose = memo('OnPage', 500, 900, 200, 18.89765, '页面上的字')
    data_page = el('TfrxDataPage', [el('TfrxADOQuery', Name='Query1', SQL__Text='select 1')], Name='Data')
    dialog = el('TfrxDialogPage', [el('TfrxButtonControl', Name='Button1')], Name='Dialog1')
    # Bands in an order other than print order, as the designer stores them.
    body = page([footer, summary, master, loose, header, title], Font__Name=gbk('宋体'), Font__Height='-13')
    write('features.fr3', el('TfrxReport', [data_page, body, dialog], Version='4.7', ScriptLanguage='PascalScript',
                             ScriptText__Text='begin\r\n\r\nend.', PrintOptions__Printer=gbk('预设'),
                             PreviewOptions__Zoom='1', PropData=root_prop.hex().upper().encode()))

def stretch():
    long_text = '超声所见：' + '肝脏大小形态正常，包膜光滑，实质回声均匀。' * 6
    master = el('TfrxMasterData', [
        memo('Findings', 0, 0, 300, 18.89765, long_text, StretchMode='smActualHeight'),
        memo('Below', 0, 20, 300, 18.89765, '在下面的字', ),
        memo('Beside', 400, 0, 200, 18.89765, '旁边', ShiftMode='smWhenOverlapped'),
        el('TfrxLineView', Name='RightLine', Left='310', Top='0', Width='0', Height='18,89765', StretchMode='smMaxHeight', Frame__Typ='1'),
    ], Name='MasterData1', Height='41', Left='0', Top='100', Width='718,1107', DataSetName='db', Stretched='True')
    after = el('TfrxChild', [memo('AfterText', 0, 0, 300, 18.89765, '下一个带')],
               Name='Child1', Height='20', Left='0', Top='200', Width='718,1107')
    master = master.replace(b' Stretched="True"', b' Stretched="True" Child="Child1"')
    write('stretch.fr3', el('TfrxReport', [el('Datasets', [el('item', DataSetName='db')]), page([master, after])], Version='5.4.6'))

def pagebreak(double_pass):
    header = el('TfrxPageHeader', [memo('Head', 0, 0, 300, 18.89765, '页眉')],
                Name='PageHeader1', Height='20', Left='0', Top='18,89765', Width='718,1107')
    master = el('TfrxMasterData', [memo('Row', 0, 0, 300, 18.89765, '第[Line#]行')],
                Name='MasterData1', Height='100', Left='0', Top='60', Width='718,1107', RowCount='20')
    footer = el('TfrxPageFooter', [
        memo('Foot', 0, 0, 300, 18.89765, '第[Page#]页 共[TotalPages#]页'),
        memo('Plain', 300, 0, 300, 18.89765, '[TotalPages]'),
    ], Name='PageFooter1', Height='20', Left='0', Top='300', Width='718,1107')
    extra = {'EngineOptions__DoublePass': 'True'} if double_pass else {}
    write('doublepass.fr3' if double_pass else 'pagebreak.fr3',
          el('TfrxReport', [page([footer, master, header])], Version='4.7', **extra))

def subreport():
    outer = el('TfrxMasterData', [
        memo('Before', 0, 0, 200, 18.89765, '子报表前'),
        el('TfrxSubreport', Name='Subreport1', Left='100', Top='20', Width='300', Height='18,89765', Page='Page2'),
        memo('After', 0, 40, 200, 18.89765, '子报表后'),
    ], Name='MasterData1', Height='60', Left='0', Top='100', Width='718,1107', RowCount='1')
    inner = el('TfrxMasterData', [memo('InnerRow', 10, 0, 200, 18.89765, '行[Line#]')],
               Name='MasterData2', Height='20', Left='0', Top='50', Width='718,1107', RowCount='3')
    cross = el('TfrxMasterData', [], Name='MasterData3', Height='900', Left='0', Top='10', Width='30', RowCount='5', Vertical='True')
    write('subreport.fr3', el('TfrxReport', [page([outer]), page([inner, cross], Name='Page2')], Version='4.7'))

def columns():
    header = el('TfrxPageHeader', [memo('Head', 0, 0, 300, 18.89765, '页眉')],
                Name='PageHeader1', Height='20', Left='0', Top='18,89765', Width='718,1107')
    master = el('TfrxMasterData', [memo('Row', 0, 0, 300, 18.89765, '第[Line#]行')],
                Name='MasterData1', Height='100', Left='0', Top='60', Width='359', RowCount='29')
    summary = el('TfrxReportSummary', [memo('End', 0, 0, 300, 18.89765, '完')],
                 Name='ReportSummary1', Height='20', Left='0', Top='200', Width='718,1107')
    footer = el('TfrxPageFooter', [memo('Foot', 0, 0, 300, 18.89765, '第[Page#]页')],
                Name='PageFooter1', Height='20', Left='0', Top='300', Width='718,1107')
    write('columns.fr3', el('TfrxReport', [page([footer, summary, master, header], Columns='2', ColumnWidth='95',
                                                ColumnPositions__Text='0\r\n95')], Version='4.7'))

def split(rich):
    """A findings text of 150 lines in a band that may split, a text under it and a band after it."""
    header = el('TfrxPageHeader', [memo('Head', 0, 0, 300, 18.89765, '页眉')],
                Name='PageHeader1', Height='20', Left='0', Top='18,89765', Width='718,1107')
    footer = el('TfrxPageFooter', [memo('Foot', 0, 0, 300, 18.89765, '第[Page#]页 共[TotalPages#]页')],
                Name='PageFooter1', Height='20', Left='0', Top='400', Width='718,1107')
    if rich:
        # Every tenth paragraph wraps to several lines: cuts fall inside paragraphs too.
        paras = ''.join(f'Paragraph {n}' + (' with more words' * 6 if n % 10 == 0 else '') + '\\par '
                        for n in range(1, 151))
        # A table across the first page's end, its two cells with lines of other heights:
        # the cut goes where no line of either cell runs across it.
        small = ''.join(f'Left {n}\\par ' for n in range(1, 31))
        large = ''.join(f'\\fs40 Right {n}\\par ' for n in range(1, 16))
        table = ('\\trowd\\cellx2400\\cellx4400\\pard\\intbl\\fs20 ' + small + '\\cell\\pard\\intbl '
                 + large + '\\cell\\row\\pard\\fs20 ')
        paras = paras.replace('Paragraph 41\\par ', 'Paragraph 41\\par ' + table)
        rtf = ('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\f0\\fs20 ' + paras + '}').encode()
        long = el('TfrxRichView', Name='Long', Left='0', Top='20', Width='300', Height='18,89765', GapX='2', GapY='1',
                  StretchMode='smActualHeight', PropData=prop_binary('RichEdit', rtf).hex().upper().encode())
    else:
        long = memo('Long', 0, 20, 300, 18.89765, '\r\n'.join(f'第{n}行' for n in range(1, 151)),
                    StretchMode='smActualHeight')
    master = el('TfrxMasterData', [
        memo('Label', 0, 0, 300, 18.89765, '检查所见：'),
        long,
        el('TfrxPictureView', Name='Beside', Left='400', Top='0', Width='64', Height='32'),
        memo('Below', 0, 40, 300, 18.89765, '检查结论：'),
        el('TfrxLineView', Name='Rule', Left='310', Top='0', Width='0', Height='18,89765', StretchMode='smMaxHeight',
           Frame__Typ='1'),
    ], Name='MasterData1', Height='60', Left='0', Top='100', Width='718,1107', RowCount='1',
       Stretched='True', AllowSplit='True', Child='Child1')
    after = el('TfrxChild', [memo('AfterText', 0, 0, 300, 18.89765, '下一个带')],
               Name='Child1', Height='20', Left='0', Top='200', Width='718,1107')
    write('splitrich.fr3' if rich else 'split.fr3',
          el('TfrxReport', [page([footer, after, master, header])], Version='4.7'))

def tallband():
    """A band taller than the page that may not split, between two small ones."""
    header = el('TfrxPageHeader', [memo('Head', 0, 0, 300, 18.89765, '页眉')],
                Name='PageHeader1', Height='20', Left='0', Top='18,89765', Width='718,1107')
    footer = el('TfrxPageFooter', [memo('Foot', 0, 0, 300, 18.89765, '第[Page#]页 共[TotalPages#]页')],
                Name='PageFooter1', Height='20', Left='0', Top='900', Width='718,1107')
    first = el('TfrxMasterData', [memo('First', 0, 0, 300, 18.89765, '前')],
               Name='MasterData1', Height='40', Left='0', Top='60', Width='718,1107', RowCount='1')
    tall = el('TfrxMasterData', [
        el('TfrxShapeView', Name='TallShape', Left='0', Top='0', Width='400', Height='2000', Color='255'),
    ], Name='MasterData2', Height='2000', Left='0', Top='120', Width='718,1107', RowCount='1')
    last = el('TfrxMasterData', [memo('Last', 0, 0, 300, 18.89765, '后')],
              Name='MasterData3', Height='40', Left='0', Top='2200', Width='718,1107', RowCount='1')
    write('tallband.fr3', el('TfrxReport', [page([footer, last, tall, first, header])], Version='4.7'))

features()
columns()
subreport()
stretch()
pagebreak(False)
pagebreak(True)
split(False)
split(True)
tallband()
