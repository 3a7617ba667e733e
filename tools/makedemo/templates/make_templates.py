#!/usr/bin/env python3
"""Writes the twelve report templates of the demo backup set, a4p1.fr3 .. a4p6.fr3
and b5p1.fr3 .. b5p6.fr3: ultrasound examination reports on A4 and B5 paper with
1 to 6 report pictures, in the form the workstation's designer saves them
(attributes only, two-space indentation, the data-set list in the report's binary
PropData, all texts in UTF-8, RTF with GBK escapes in the rich views).
Run from this folder: python3 make_templates.py"""

import struct

PX_PER_MM = 3.77953  # the designer's own factor: 190 mm give 718.1107


def num(value):
    text = f'{value:.5f}'.rstrip('0').rstrip('.')
    return text if text not in ('', '-0') else '0'


def mm(value):
    return num(value * PX_PER_MM)


def esc(text):
    return (text.replace('&', '&#38;').replace('"', '&#34;').replace('<', '&#60;')
                .replace('>', '&#62;').replace('\r\n', '&#13;&#10;'))


def attr(name, value):
    if isinstance(value, bytes):  # already encoded (raw GBK)
        return b' ' + name.encode() + b'="' + value + b'"'
    return b' ' + name.encode() + b'="' + esc(str(value)).encode('utf-8') + b'"'


def element(name, attrs, children=(), depth=0):
    pad = b'  ' * depth
    head = pad + b'<' + name.encode() + b''.join(attr(k, v) for k, v in attrs)
    if not children:
        return head + b'/>\n'
    return head + b'>\n' + b''.join(children) + pad + b'</' + name.encode() + b'>\n'


SONGTI = '宋体'  # UTF-8 throughout, as the Chinese 4.x designers of the real templates write it


def font(height, bold=False):
    return [('Font.Charset', '134'), ('Font.Color', '0'), ('Font.Height', str(height)),
            ('Font.Name', SONGTI), ('Font.Style', '1' if bold else '0')]


def rect(left, top, width, height):
    return [('Left', mm(left)), ('Top', mm(top)), ('Width', mm(width)), ('Height', mm(height))]


class Names:
    def __init__(self):
        self.counts = {}

    def next(self, stem):
        self.counts[stem] = self.counts.get(stem, 0) + 1
        return f'{stem}{self.counts[stem]}'


def memo(names, left, top, width, height, text, size=-13, bold=False, extra=(), name=None):
    attrs = [('Name', name or names.next('Memo'))] + rect(left, top, width, height) + [('ShowHint', 'False')]
    attrs += list(extra) + font(size, bold) + [('ParentFont', 'False'), ('Text', text)]
    return attrs


def line(names, left, top, width, pen=1):
    return [('Name', names.next('Line'))] + rect(left, top, width, 0) + [
        ('ShowHint', 'False'), ('Frame.Typ', '4'), ('Frame.Width', num(pen))]


def picture(name, left, top, width, height, framed=True):
    attrs = [('Name', name)] + rect(left, top, width, height) + [('ShowHint', 'False'), ('Center', 'True')]
    if framed:
        attrs.append(('Frame.Typ', '15'))
    return attrs + [('HightQuality', 'False'), ('Transparent', 'False'), ('TransparentColor', '16777215')]


def rtf_escapes(text):
    out = ''
    for ch in text:
        if ord(ch) < 128:
            out += ch
        else:
            out += ''.join(f"\\'{b:02x}" for b in ch.encode('gbk'))
    return out


# What the designer keeps in a rich view that is bound to a field: an empty
# RichEdit document in the Chinese code page, as Msftedit writes it.
EMPTY_RTF = ('{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl{\\f0\\fnil\\fcharset134 '
             + rtf_escapes('宋体') + ';}}\r\n{\\*\\generator Msftedit 5.41.21.2509;}\\viewkind4\\uc1\\pard'
             '\\lang2052\\f0\\fs21\\par\r\n}\r\n').encode('ascii') + b'\x00'


def prop_binary(name, payload):
    return bytes([len(name)]) + name.encode() + b'\x0a' + struct.pack('<I', len(payload)) + payload


def rich(name, left, top, width, height, field):
    attrs = [('Name', name)] + rect(left, top, width, height) + [
        ('ShowHint', 'False'), ('StretchMode', 'smActualHeight'), ('DataField', field),
        ('DataSet', 'db'), ('DataSetName', 'db'), ('GapX', '2'), ('GapY', '1')]
    return attrs + [('PropData', prop_binary('RichEdit', EMPTY_RTF).hex().upper())]


def report_propdata():
    """Left, Top, and the lists Datasets / Variables / Style of the report."""
    def short_string(text):
        data = text.encode('ascii')
        return b'\x06' + bytes([len(data)]) + data
    out = b'\x04Left' + b'\x03' + struct.pack('<h', 192)
    out += b'\x03Top' + b'\x03' + struct.pack('<h', 144)
    out += b'\x08Datasets' + b'\x01' + b'\x01' + short_string(' DataSet="db" DataSetName="db"') + b'\x00' + b'\x00'
    out += b'\x09Variables' + b'\x01' + b'\x00'
    out += b'\x05Style' + b'\x01' + b'\x00'
    return out.hex().upper()


def picture_layout(count, width_mm, paper):
    """(left, top, width, height) in mm of each report picture, relative to the pictures' area."""
    gap = 4
    if paper == 'a4':
        sizes = {1: (120, 90), 2: (93, 69.75), 3: (60, 45), 4: (80, 60), 5: (60, 45), 6: (60, 45)}
    else:
        sizes = {1: (100, 75), 2: (74, 55.5), 3: (49, 36.75), 4: (68, 51), 5: (49, 36.75), 6: (49, 36.75)}
    w, h = sizes[count]
    per_row = {1: [1], 2: [2], 3: [3], 4: [2, 2], 5: [3, 2], 6: [3, 3]}[count]
    boxes = []
    for row, in_row in enumerate(per_row):
        row_width = in_row * w + (in_row - 1) * gap
        start = (width_mm - row_width) / 2
        for i in range(in_row):
            boxes.append((start + i * (w + gap), row * (h + gap), w, h))
    height = len(per_row) * h + (len(per_row) - 1) * gap
    return boxes, height


def title_band(names, width, top):
    quarter = width / 4
    children = [
        picture('logo', 0, 0, 20, 15, framed=False),
        memo(names, 22, 0, width - 44, 9, '医院名称', size=-24, bold=True,
             extra=[('HAlign', 'haCenter'), ('VAlign', 'vaCenter')], name='hostname'),
        memo(names, 22, 10, width - 44, 7, '超声检查报告单', size=-21, bold=True,
             extra=[('HAlign', 'haCenter'), ('VAlign', 'vaCenter')]),
        line(names, 0, 19, width, 1.5),
    ]
    rows = [
        ['姓名：[db."name"]', '性别：[db."sex"]', '年龄：[db."age"][db."ageunit"]', '超声号：[db."csid"]'],
        ['科室：[db."songjianpart"]', '来源：[db."patientsource"]', '床号：[db."bednum"]', '住院号：[db."zhuyuannum"]'],
        ['门诊号：[db."menzhennum"]', '申请医生：[db."shenqingdoc"]', '检查部位：[db."jianchapart"]'],
    ]
    for r, texts in enumerate(rows):
        for c, text in enumerate(texts):
            span = 2 if c == 2 and len(texts) == 3 else 1
            children.append(memo(names, c * quarter, 21 + r * 5.5, quarter * span, 5, text,
                                 extra=[('VAlign', 'vaCenter')]))
    children.append(memo(names, 0, 21 + 3 * 5.5, width, 5, '临床诊断：[db."linchuanzhenduan"]',
                         extra=[('VAlign', 'vaCenter')]))
    children.append(line(names, 0, 44, width))
    height = 45
    attrs = [('Name', 'ReportTitle1'), ('Height', mm(height)), ('Left', '0'), ('Top', mm(top)),
             ('Width', mm(width))]
    return attrs, children, height


def master_band(names, width, top, count, paper):
    boxes, pictures_height = picture_layout(count, width, paper)
    children = [picture(f'Picture{k + 1}', *box) for k, box in enumerate(boxes)]
    y = pictures_height + 3
    children.append(memo(names, 0, y, 30, 6, '检查所见：', size=-16, bold=True))
    children.append(rich('Rich1', 0, y + 6.5, width, 20, 'jinchasuojian'))
    y += 28
    children.append(memo(names, 0, y, 30, 6, '检查结论：', size=-16, bold=True))
    children.append(rich('Rich2', 0, y + 6.5, width, 15, 'jianchajielun'))
    y += 23
    children.append(memo(names, 0, y, width, 6, '建议：[db."jianyi"]',
                         extra=[('StretchMode', 'smActualHeight')]))
    height = y + 7
    attrs = [('Name', 'MasterData1'), ('Height', mm(height)), ('Left', '0'), ('Top', mm(top)),
             ('Width', mm(width)), ('DataSet', 'db'), ('DataSetName', 'db'), ('RowCount', '0'),
             ('Stretched', 'True'), ('AllowSplit', 'True')]
    return attrs, children, height


def footer_band(names, width, top):
    doctor = (width - 52) / 3
    date_format = [('DisplayFormat.FormatStr', 'yyyy-mm-dd'), ('DisplayFormat.Kind', 'fkDateTime'),
                   ('VAlign', 'vaCenter'), ('WordWrap', 'False')]
    centred = [('VAlign', 'vaCenter')]
    children = [
        line(names, 0, 0, width),
        memo(names, 0, 1.5, doctor, 5, '检查医生：[db."jianchadoc"]', extra=centred),
        memo(names, doctor, 1.5, doctor, 5, '报告医生：[db."baogaodoc"]', extra=centred),
        memo(names, 2 * doctor, 1.5, doctor, 5, '审核医生：[db."shenhedoc"]', extra=centred),
        memo(names, width - 52, 1.5, 18, 5, '报告日期：', extra=centred),
        memo(names, width - 34, 1.5, 34, 5, '[db."baogaoriqi"]', extra=date_format),
        memo(names, 0, 8, width * 0.7, 5, '注：本报告仅供临床参考，不作诊断证明。', size=-12),
        memo(names, width * 0.7, 8, width * 0.3, 5, '第 [Page#] 页 共 [TotalPages#] 页', size=-12,
             extra=[('HAlign', 'haRight')]),
    ]
    height = 14
    attrs = [('Name', 'PageFooter1'), ('Height', mm(height)), ('Left', '0'), ('Top', mm(top)),
             ('Width', mm(width))]
    return attrs, children, height


def template(paper, count):
    paper_width, paper_height, paper_size = (210, 297, 9) if paper == 'a4' else (176, 250, 34)
    width = paper_width - 20
    names = Names()
    bands = []
    top = 5
    for make in (lambda t: title_band(names, width, t),
                 lambda t: master_band(names, width, t, count, paper),
                 lambda t: footer_band(names, width, t)):
        attrs, children, height = make(top)
        bands.append((attrs, children))
        top += height + 5
    kinds = ['TfrxReportTitle', 'TfrxMasterData', 'TfrxPageFooter']
    band_xml = []
    for kind, (attrs, children) in zip(kinds, bands):
        objects = []
        for child in children:
            name = child[0][1]
            cls = ('TfrxPictureView' if name == 'logo' or name.startswith('Picture') else
                   'TfrxRichView' if name.startswith('Rich') else
                   'TfrxLineView' if name.startswith('Line') else 'TfrxMemoView')
            objects.append(element(cls, child, depth=3))
        band_xml.append(element(kind, attrs, objects, depth=2))
    page_attrs = [('Name', 'Page1')] + font(-13) + [
        ('PaperWidth', num(paper_width)), ('PaperHeight', num(paper_height)), ('PaperSize', str(paper_size)),
        ('LeftMargin', '10'), ('RightMargin', '10'), ('TopMargin', '10'), ('BottomMargin', '10'),
        ('ColumnWidth', '0'), ('ColumnPositions.Text', ''), ('HGuides.Text', ''), ('VGuides.Text', '')]
    pages = [element('TfrxDataPage', [('Name', 'Data'), ('Height', '1000'), ('Left', '0'), ('Top', '0'),
                                      ('Width', '1000')], depth=1),
             element('TfrxReportPage', page_attrs, band_xml, depth=1)]
    root_attrs = [
        ('Version', '4.7'), ('DotMatrixReport', 'False'), ('IniFile', '\\Software\\Fast Reports'),
        ('PreviewOptions.Buttons', '4095'), ('PreviewOptions.Zoom', '1'), ('PrintOptions.Printer', 'Default'),
        ('PrintOptions.PrintOnSheet', '0'), ('ReportOptions.CreateDate', '40178.6341851852'),
        ('ReportOptions.Description.Text', ''), ('ReportOptions.LastChange', '40542.4107638889'),
        ('ScriptLanguage', 'PascalScript'), ('ScriptText.Text', 'begin\r\n\r\nend.'),
        ('PropData', report_propdata())]
    return b'<?xml version="1.0" encoding="utf-8"?>\n' + element('TfrxReport', root_attrs, pages)


def main():
    for paper in ('a4', 'b5'):
        for count in range(1, 7):
            with open(f'{paper}p{count}.fr3', 'wb') as f:
                f.write(template(paper, count))


if __name__ == '__main__':
    main()
