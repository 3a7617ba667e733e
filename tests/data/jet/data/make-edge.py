#!/usr/bin/env python3
# Recipe of edge.mdb, written once with the reference Jet 4 prototype
# (shared/tools/jet4-prototype) and committed; the tests never run this.
#   python3 make-edge.py /work/shared/tools/jet4-prototype edge.mdb
# The output is reproducible: the prototype fixes the creation date.
import sys

sys.path.insert(0, sys.argv[1])
import jet4proto as j  # noqa: E402

db = j.Database(sys.argv[2], password='pässwörd', map_type=1)
texts = db.add_table('texts', [j.Column('k', j.T_LONG), j.Column('s', j.T_TEXT, 20)])
for row in ([1, '\U00020BB7野家'], [2, ''], [3, None], [4, 'abc plain'], [5, 'D:\\病人图像\\1'],
            [6, 'x\U0001F600y']):
    texts.add_row(row)
memos = db.add_table('memos', [j.Column('id', j.T_LONG), j.Column('m', j.T_MEMO)])
for k, n in enumerate([0, 10, 2000, 6000], 1):
    memos.add_row([k, j.long_chinese(n, k) if n else ''])
memos.add_row([5, None])
memos.add_row([6, 'memo \U00020BB7 outside the BMP'])
cols = [j.Column('k', j.T_LONG)] + [j.Column('column_with_a_rather_long_name_%03d' % i, j.T_TEXT, 10)
                                     for i in range(180)]
wide = db.add_table('wide', cols)
for r in range(3):
    wide.add_row([r] + [('v%d_%d' % (r, i)) if (i + r) % 4 else None for i in range(180)])
types = db.add_table('typecheck', j.typecheck_columns())
for row in j.typecheck_rows():
    types.add_row(row)
extras = db.add_table('extras', [j.Column('k', j.T_LONG), j.Column('b', j.T_BYTE),
                                 j.Column('f', j.T_FLOAT), j.Column('raw', j.T_BINARY, 16),
                                 j.Column('blob', j.T_OLE)])
extras.add_row([1, 255, 1.5, b'\x00\x01\xfe\xff', b'OLE bytes \x00\x01'])
extras.add_row([2, 0, -3.25e-5, b'', None])
extras.add_row([3, None, None, None, bytes(range(256)) * 12])
when = db.add_table('dates', [j.Column('k', j.T_LONG), j.Column('d', j.T_DATETIME)])
D = j._dt.datetime
for k, d in enumerate([D(1899, 12, 29, 6), D(1899, 12, 30), D(1900, 1, 1, 12), D(2024, 3, 14, 14, 35, 20),
                       D(1800, 6, 15, 18, 30), D(2024, 2, 29, 23, 59, 59)], 1):
    when.add_row([k, d])
db.close()
