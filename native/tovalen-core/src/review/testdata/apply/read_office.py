#!/usr/bin/python3
"""Prints, as JSON, what python-docx or openpyxl read from a Word or Excel file, so that the
review-apply tests can compare a source and its reviewed copy through independent readers.

    read_office.py docx FILE   {"paragraphs": [{"text", "runs": [{"text", "bold", "italic"}]}],
                                "tables": [[[cell text]]]}
    read_office.py xlsx FILE   {"sheets": [{"name", "cells": {ref: {"value", "type", "bold",
                                "italic", "format"}}}]}  (formulas as written, "=SUM(...)")
"""
import json
import sys


def read_docx(path):
    import docx

    document = docx.Document(path)
    paragraphs = [{"text": p.text,
                   "runs": [{"text": r.text, "bold": bool(r.bold), "italic": bool(r.italic)} for r in p.runs]}
                  for p in document.paragraphs]
    tables = [[[c.text for c in row.cells] for row in t.rows] for t in document.tables]
    return {"paragraphs": paragraphs, "tables": tables}


def read_xlsx(path):
    import openpyxl

    wb = openpyxl.load_workbook(path)
    sheets = []
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                cells[c.coordinate] = {"value": c.value, "type": c.data_type, "bold": bool(c.font.b),
                                       "italic": bool(c.font.i), "format": c.number_format}
        sheets.append({"name": ws.title, "cells": cells})
    return {"sheets": sheets}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    value = read_docx(path) if kind == "docx" else read_xlsx(path)
    json.dump(value, sys.stdout, ensure_ascii=False, default=str)


if __name__ == "__main__":
    main()
