#!/usr/bin/python3
"""Reads an XLSX workbook with openpyxl (a reader that is not ours) and prints what a spreadsheet shows as
JSON: per sheet its cells (value, type, number format, fill colour, formula or not), column widths, the
frozen pane and the auto-filter. Dates come out as ISO text. Exit status 1 with the reader's error when
the file cannot be read."""
import datetime
import json
import sys

import openpyxl


def cell_json(cell):
    value = cell.value
    if isinstance(value, (datetime.datetime, datetime.date)):
        value = value.isoformat()
    fill = cell.fill.fgColor.rgb if cell.fill is not None and cell.fill.fill_type else None
    return {
        "value": value,
        "type": cell.data_type,
        "format": cell.number_format,
        "fill": fill if isinstance(fill, str) else None,
    }


def main():
    try:
        book = openpyxl.load_workbook(sys.argv[1])
    except Exception as error:  # the reader refused the file: say why
        print("%s: %s" % (type(error).__name__, error), file=sys.stderr)
        return 1
    out = {}
    for sheet in book.worksheets:
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is not None or (cell.fill is not None and cell.fill.fill_type):
                    cells[cell.coordinate] = cell_json(cell)
        out[sheet.title] = {
            "cells": cells,
            "widths": {k: v.width for k, v in sheet.column_dimensions.items()},
            "freeze": sheet.freeze_panes,
            "autofilter": sheet.auto_filter.ref,
            "margins": [sheet.page_margins.left, sheet.page_margins.right, sheet.page_margins.top,
                        sheet.page_margins.bottom],
        }
    json.dump(out, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
