#!/usr/bin/env python3
"""Writes the reference prototype's demo file (or its N-row big file) and the
same content as a jet4write JSON description, so that the C++ writer's output
can be compared with the prototype's byte for byte.

Usage: prototype_description.py PROTOTYPE_DIR OUT.mdb OUT.json [ROWS]
"""
import datetime as dt
import json
import random
import sys

sys.path.insert(0, sys.argv[1])
import jet4proto as j  # noqa: E402

TYPES = {j.T_BOOL: 'boolean', j.T_INT: 'integer', j.T_LONG: 'long', j.T_MONEY: 'currency',
         j.T_DOUBLE: 'double', j.T_DATETIME: 'datetime', j.T_TEXT: 'text', j.T_MEMO: 'memo'}


def value(v):
    return v.strftime('%Y-%m-%dT%H:%M:%S') if isinstance(v, dt.datetime) else v


def table(name, columns, rows):
    return {'name': name,
            'columns': [dict(name=c.name, type=TYPES[c.type], **({'size': c.size} if c.type == j.T_TEXT else {}))
                        for c in columns],
            'rows': [[value(v) for v in r] for r in rows]}


out_mdb, out_json = sys.argv[2], sys.argv[3]
if len(sys.argv) > 4:
    n = int(sys.argv[4])
    r = random.Random(12345)
    tables = [table('patient', j.patient_columns(), [j.big_row(i, r) for i in range(1, n + 1)])]
    j.build_big(out_mdb, n)
else:
    tables = [table('patient', j.patient_columns(), j.demo_rows()),
              table('typecheck', j.typecheck_columns(), j.typecheck_rows())]
    j.build_demo(out_mdb)
with open(out_json, 'w', encoding='utf-8') as fh:
    json.dump({'password': '5170264', 'tables': tables}, fh, ensure_ascii=False)
