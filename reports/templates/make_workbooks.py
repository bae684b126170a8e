#!/usr/bin/env python3
"""Writes the XML parts of the plant's regulatory workbooks (the monthly,
annual, inter-annual, annual flux and compliance reports) and the cell layout
rows of the compliance tables.

    reports/templates/make_workbooks.py            writes the five templates
    reports/templates/make_workbooks.py --sql      prints the C_CONFORMITE rows

The parts are written beside this script, one folder per template
("Modele_bilan_mensuel_3.ods/content.xml"...); the build packs them as it
packs every template. They hold no formula: each value a report shows is
written by its builder, at the named cells defined here. After a change,
run the script again and, for --sql, put the printed rows in place of the
C_CONFORMITE block of shell/schema/reference/lists.sql (then write
reference.sql again).
"""

import os
import sys
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"\n'
      '  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"\n'
      '  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"\n'
      '  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"\n'
      '  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"\n'
      '  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"\n'
      '  xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"\n'
      '  xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"\n'
      '  xmlns:dc="http://purl.org/dc/elements/1.1/"\n'
      '  xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"\n'
      '  office:version="1.3"')

# --- cell styles -------------------------------------------------------------

BORDER = 'fo:border="0.06pt solid #000000" fo:padding="0.04cm"'
HEAD_BG = 'fo:background-color="#dae3ee"'
PARAM_BG = 'fo:background-color="#c6d6ea"'
DAY_BG = 'fo:background-color="#f2f2f2"'
UNUSED_BG = 'fo:background-color="#d9d9d9"'

# name: (data style, cell properties, paragraph properties, text properties)
CELL_STYLES = {
    'title': (None, 'style:vertical-align="middle"', 'fo:text-align="start"',
              'fo:font-size="13pt" fo:font-weight="bold"'),
    'dep': (None, '', 'fo:text-align="start"', 'fo:font-weight="bold"'),
    'section': (None, 'style:vertical-align="bottom"', 'fo:text-align="start"',
                'fo:font-size="10.5pt" fo:font-weight="bold"'),
    'note': (None, 'fo:wrap-option="wrap" style:vertical-align="top"', 'fo:text-align="start"',
             'fo:font-size="8.5pt" fo:font-style="italic"'),
    'text': (None, 'fo:wrap-option="wrap" style:vertical-align="top"', 'fo:text-align="start"', ''),
    'label': (None, BORDER + ' style:vertical-align="middle" fo:wrap-option="wrap"', 'fo:text-align="start"', ''),
    'labelb': (None, BORDER + ' ' + HEAD_BG + ' style:vertical-align="middle" fo:wrap-option="wrap"',
               'fo:text-align="start"', 'fo:font-weight="bold"'),
    'field': (None, BORDER + ' style:vertical-align="middle"', 'fo:text-align="start"', 'fo:font-weight="bold"'),
    'fieldc': (None, BORDER + ' style:vertical-align="middle"', 'fo:text-align="center"', 'fo:font-weight="bold"'),
    'fieldr': (None, BORDER + ' style:vertical-align="middle"', 'fo:text-align="end"', ''),
    'head': (None, BORDER + ' ' + HEAD_BG + ' style:vertical-align="middle" fo:wrap-option="wrap"',
             'fo:text-align="center"', 'fo:font-weight="bold" fo:font-size="9pt"'),
    'param': (None, BORDER + ' ' + PARAM_BG + ' style:vertical-align="middle" fo:wrap-option="wrap"',
              'fo:text-align="center"', 'fo:font-weight="bold"'),
    'day': (None, BORDER + ' ' + DAY_BG + ' style:vertical-align="middle"', 'fo:text-align="center"', ''),
    'dayb': (None, BORDER + ' ' + DAY_BG + ' style:vertical-align="middle" fo:wrap-option="wrap"',
             'fo:text-align="center"', 'fo:font-weight="bold"'),
    'sub': (None, BORDER + ' ' + DAY_BG + ' style:vertical-align="middle"', 'fo:text-align="start"',
            'fo:font-size="9pt"'),
    'rem': (None, BORDER + ' style:vertical-align="middle"', 'fo:text-align="center"', ''),
    'v0': ('N0', BORDER + ' style:vertical-align="middle"', 'fo:text-align="end"', ''),
    'v1': ('N1', BORDER + ' style:vertical-align="middle"', 'fo:text-align="end"', ''),
    'v2': ('N2', BORDER + ' style:vertical-align="middle"', 'fo:text-align="end"', ''),
    'v2c': ('N2', BORDER + ' style:vertical-align="middle"', 'fo:text-align="center"', ''),
    'vi': ('NI', BORDER + ' style:vertical-align="middle"', 'fo:text-align="center"', ''),
    'conf': (None, BORDER + ' style:vertical-align="middle"', 'fo:text-align="center"', 'fo:font-weight="bold"'),
    'event': (None, BORDER + ' style:vertical-align="middle" fo:wrap-option="wrap"', 'fo:text-align="start"',
              'fo:font-size="9pt"'),
    'unused': (None, BORDER + ' ' + UNUSED_BG, '', ''),
    'box': (None, BORDER, '', ''),
}

DATA_STYLES = (
    '<number:number-style style:name="N0" number:language="fr" number:country="FR"><number:number number:decimal-places="0" number:min-decimal-places="0"'
    ' number:min-integer-digits="1" number:grouping="true"/></number:number-style>\n'
    '<number:number-style style:name="N1" number:language="fr" number:country="FR"><number:number number:decimal-places="1" number:min-decimal-places="1"'
    ' number:min-integer-digits="1" number:grouping="true"/></number:number-style>\n'
    '<number:number-style style:name="N2" number:language="fr" number:country="FR"><number:number number:decimal-places="2" number:min-decimal-places="2"'
    ' number:min-integer-digits="1" number:grouping="true"/></number:number-style>\n'
    '<number:number-style style:name="NI" number:language="fr" number:country="FR"><number:number number:decimal-places="0" number:min-decimal-places="0"'
    ' number:min-integer-digits="1"/></number:number-style>\n')

PAGES = {
    # key: (master page, page layout attributes)
    'A4P': ('Portrait', 'fo:page-width="21cm" fo:page-height="29.7cm" style:print-orientation="portrait"'),
    'A4L': ('Paysage', 'fo:page-width="29.7cm" fo:page-height="21cm" style:print-orientation="landscape"'),
    'A3L': ('PaysageA3', 'fo:page-width="42cm" fo:page-height="29.7cm" style:print-orientation="landscape"'),
}


def col_letters(c):
    s = ''
    while c > 0:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def col_number(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n


def address(ref):
    """'B9' -> (9, 2)."""
    i = 0
    while ref[i].isalpha():
        i += 1
    return int(ref[i:]), col_number(ref[:i])


class Sheet:
    def __init__(self, name, widths, page='A4L'):
        self.name = name
        self.widths = widths  # cm, one per column
        self.page = page
        self.cells = {}       # (row, col) -> (value, style, span rows, span cols)
        self.covered = {}     # (row, col) -> style
        self.heights = {}     # row -> cm
        self.hidden_rows = set()
        self.names = []       # (name, row, col)

    def put(self, ref, value=None, style=None, rows=1, cols=1, name=None):
        row, col = address(ref) if isinstance(ref, str) else ref
        assert (row, col) not in self.cells and (row, col) not in self.covered, (self.name, ref)
        self.cells[(row, col)] = (value, style, rows, cols)
        for r in range(row, row + rows):
            for c in range(col, col + cols):
                if (r, c) != (row, col):
                    assert (r, c) not in self.cells, (self.name, ref)
                    self.covered[(r, c)] = style
        if name:
            self.names.append((name, row, col))
        return row, col

    def height(self, row, cm):
        self.heights[row] = cm

    def max_row(self):
        keys = list(self.cells) + list(self.covered)
        return max(r for r, _ in keys)

    def max_col(self):
        return len(self.widths)


def style_key_width(w):
    return 'co%s' % ('%g' % w).replace('.', '_')


def style_key_height(h):
    return 'ro%s' % ('%g' % h).replace('.', '_')


def cell_xml(value, style, rows, cols):
    attrs = ''
    if style:
        attrs += ' table:style-name="ce_%s"' % style
    if rows > 1:
        attrs += ' table:number-rows-spanned="%d"' % rows
    if cols > 1:
        attrs += ' table:number-columns-spanned="%d"' % cols
    if value is None:
        return '<table:table-cell%s/>' % attrs
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return '<table:table-cell%s office:value-type="float" office:value="%s"/>' % (attrs, repr(value))
    paragraphs = ''.join('<text:p>%s</text:p>' % escape(line) for line in str(value).split('\n'))
    return '<table:table-cell%s office:value-type="string">%s</table:table-cell>' % (attrs, paragraphs)


def sheet_xml(s, default_row):
    out = ['<table:table table:name=%s table:style-name="ta_%s">' % (quoteattr(s.name), s.page)]
    # columns, the same width repeated
    widths = s.widths
    i = 0
    while i < len(widths):
        j = i
        while j + 1 < len(widths) and widths[j + 1] == widths[i]:
            j += 1
        rep = '' if j == i else ' table:number-columns-repeated="%d"' % (j - i + 1)
        out.append('<table:table-column table:style-name="%s"%s table:default-cell-style-name="Default"/>'
                   % (style_key_width(widths[i]), rep))
        i = j + 1
    for r in range(1, s.max_row() + 1):
        h = s.heights.get(r, default_row)
        vis = ' table:visibility="collapse"' if r in s.hidden_rows else ''
        row = ['<table:table-row table:style-name="%s"%s>' % (style_key_height(h), vis)]
        cells = []
        for c in range(1, s.max_col() + 1):
            if (r, c) in s.cells:
                cells.append(cell_xml(*s.cells[(r, c)]))
            elif (r, c) in s.covered:
                st = s.covered[(r, c)]
                cells.append('<table:covered-table-cell%s/>' % (' table:style-name="ce_%s"' % st if st else ''))
            else:
                cells.append('<table:table-cell/>')
        # empty cells at the end of the row stored once
        while cells and cells[-1] == '<table:table-cell/>':
            cells.pop()
        k = 0
        while k < len(cells):
            m = k
            while m + 1 < len(cells) and cells[m + 1] == cells[k] and cells[k].endswith('/>') \
                    and 'spanned' not in cells[k]:
                m += 1
            if m > k:
                cells[k] = cells[k].replace('/>', ' table:number-columns-repeated="%d"/>' % (m - k + 1), 1)
                del cells[k + 1:m + 1]
            k += 1
        if not cells:
            cells = ['<table:table-cell/>']
        row.extend(cells)
        row.append('</table:table-row>')
        out.append(''.join(row))
    out.append('</table:table>')
    return '\n'.join(out)


def quoted(name):
    if all(ch.isalnum() or ch == '_' for ch in name) and name.isascii():
        return name
    return "'" + name.replace("'", "''") + "'"


def content_xml(sheets, default_row):
    widths = sorted({w for s in sheets for w in s.widths})
    heights = sorted({default_row} | {h for s in sheets for h in s.heights.values()})
    st = ['<office:automatic-styles>', DATA_STYLES]
    for w in widths:
        st.append('<style:style style:name="%s" style:family="table-column"><style:table-column-properties'
                  ' fo:break-before="auto" style:column-width="%gcm"/></style:style>' % (style_key_width(w), w))
    for h in heights:
        st.append('<style:style style:name="%s" style:family="table-row"><style:table-row-properties'
                  ' style:row-height="%gcm" fo:break-before="auto" style:use-optimal-row-height="false"/>'
                  '</style:style>' % (style_key_height(h), h))
    for key in sorted({s.page for s in sheets}):
        st.append('<style:style style:name="ta_%s" style:family="table" style:master-page-name="%s">'
                  '<style:table-properties table:display="true" style:writing-mode="lr-tb"/></style:style>'
                  % (key, PAGES[key][0]))
    for name, (data, cell, para, text) in CELL_STYLES.items():
        ds = ' style:data-style-name="%s"' % data if data else ''
        st.append('<style:style style:name="ce_%s" style:family="table-cell" style:parent-style-name="Default"%s>'
                  '<style:table-cell-properties %s/><style:paragraph-properties %s/>'
                  '<style:text-properties %s/></style:style>' % (name, ds, cell, para, text))
    st.append('</office:automatic-styles>')
    body = [sheet_xml(s, default_row) for s in sheets]
    names = []
    for s in sheets:
        for name, r, c in s.names:
            names.append('<table:named-range table:name=%s table:base-cell-address="$%s.$A$1"'
                         ' table:cell-range-address="$%s.$%s$%d"/>'
                         % (quoteattr(name), quoted(s.name), quoted(s.name), col_letters(c), r))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content ' + NS + '>\n'
            '<office:font-face-decls><style:font-face style:name="Liberation Sans" svg:font-family="\'Liberation Sans\'"'
            ' style:font-family-generic="swiss" style:font-pitch="variable"/></office:font-face-decls>\n'
            + '\n'.join(st) + '\n<office:body>\n<office:spreadsheet>\n' + '\n'.join(body)
            + '\n<table:named-expressions>\n' + '\n'.join(names) + '\n</table:named-expressions>\n'
            '</office:spreadsheet>\n</office:body>\n</office:document-content>\n')


def styles_xml(pages, header):
    layouts = []
    masters = []
    display = '' if header else ' style:display="false"'
    for key in pages:
        master, size = PAGES[key]
        layouts.append('<style:page-layout style:name="pm%s"><style:page-layout-properties %s fo:margin-top="1.2cm"'
                       ' fo:margin-bottom="1.2cm" fo:margin-left="1.2cm" fo:margin-right="1.2cm"'
                       ' style:scale-to-X="1" style:scale-to-Y="1"/><style:header-style>'
                       '<style:header-footer-properties fo:min-height="0.6cm" fo:margin-bottom="0.25cm"/>'
                       '</style:header-style><style:footer-style><style:header-footer-properties fo:min-height="0.6cm"'
                       ' fo:margin-top="0.25cm"/></style:footer-style></style:page-layout>' % (key, size))
        masters.append('<style:master-page style:name="%s" style:page-layout-name="pm%s"><style:header%s>'
                       '<style:region-left><text:p/></style:region-left><style:region-right><text:p/>'
                       '</style:region-right></style:header><style:footer><text:p>Page <text:page-number>1'
                       '</text:page-number> / <text:page-count>1</text:page-count></text:p></style:footer>'
                       '</style:master-page>' % (master, key, display))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-styles ' + NS + '>\n'
            '<office:font-face-decls><style:font-face style:name="Liberation Sans" svg:font-family="\'Liberation Sans\'"'
            ' style:font-family-generic="swiss" style:font-pitch="variable"/></office:font-face-decls>\n'
            '<office:styles>\n<style:default-style style:family="table-cell"><style:text-properties'
            ' style:font-name="Liberation Sans" fo:font-size="10pt" fo:language="fr" fo:country="FR"/>'
            '</style:default-style>\n<style:style style:name="Default" style:family="table-cell"/>\n</office:styles>\n'
            '<office:automatic-styles>\n' + '\n'.join(layouts) + '\n</office:automatic-styles>\n'
            '<office:master-styles>\n' + '\n'.join(masters) + '\n</office:master-styles>\n</office:document-styles>\n')


def meta_xml(title, subject):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-meta ' + NS + '>\n<office:meta>\n'
            '  <meta:generator>Quendal</meta:generator>\n  <dc:title>%s</dc:title>\n  <dc:subject>%s</dc:subject>\n'
            '</office:meta>\n</office:document-meta>\n' % (escape(title), escape(subject)))


def settings_xml(first):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-settings ' + NS + '>\n<office:settings>\n'
            ' <config:config-item-set config:name="ooo:view-settings">\n'
            '  <config:config-item-map-indexed config:name="Views">\n   <config:config-item-map-entry>\n'
            '    <config:config-item config:name="ViewId" config:type="string">view1</config:config-item>\n'
            '    <config:config-item config:name="ActiveTable" config:type="string">%s</config:config-item>\n'
            '   </config:config-item-map-entry>\n  </config:config-item-map-indexed>\n'
            ' </config:config-item-set>\n</office:settings>\n</office:document-settings>\n' % escape(first))


def write_template(file_name, title, subject, sheets, header=False, default_row=0.45):
    folder = os.path.join(HERE, file_name)
    os.makedirs(folder, exist_ok=True)
    pages = sorted({s.page for s in sheets})
    parts = {
        'content.xml': content_xml(sheets, default_row),
        'styles.xml': styles_xml(pages, header),
        'meta.xml': meta_xml(title, subject),
        'settings.xml': settings_xml(sheets[0].name),
    }
    for part, text in parts.items():
        with open(os.path.join(folder, part), 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)


# --- shared pieces ------------------------------------------------------------

PARAM_NAMES = {
    '1305': 'MES', '1313': 'DBO5', '1314': 'DCO', '1319': 'NK', '1335': 'NH4+', '1551': 'NGL', '1350': 'Pt',
}
REGULATED = ['1305', '1313', '1314', '1319', '1335', '1551', '1350']


def notes(sheet, row, texts, width_cols):
    for t in texts:
        sheet.put((row, 1), t, 'note', cols=width_cols)
        sheet.height(row, 0.55)
        row += 1
    return row


def free_sheet(name, title, lines, page='A4P'):
    """A sheet left to the operator: a title and a bordered area."""
    s = Sheet(name, [17.6], page)
    s.put('A1', title, 'title')
    s.height(1, 0.8)
    s.put('A2', 'Cette feuille est laissée à l\'exploitant.', 'note')
    for r in range(4, 4 + lines):
        s.put((r, 1), None, 'box')
        s.height(r, 0.6)
    return s


def legend_sheet(name, title, lines):
    s = Sheet(name, [17.6], 'A4P')
    s.put('A1', title, 'title')
    s.height(1, 0.8)
    row = 3
    for line in lines:
        s.put((row, 1), line, 'text')
        s.height(row, 0.9)
        row += 1
    return s


# --- the annual flux report ---------------------------------------------------

def flux_annuel():
    s = Sheet('tableau annuel flux', [3.0, 5.4, 3.1, 3.1, 3.1, 3.1], 'A4L')
    s.put('A1', 'Département : ', 'dep', cols=2)
    s.put('A2', 'Bilan annuel des flux de la station d\'épuration', 'title', cols=6)
    s.height(2, 0.8)
    s.put('A4', 'Station', 'labelb', cols=2)
    s.put('C4', None, 'field', cols=4, name='Station')
    s.put('A5', 'Année', 'labelb', cols=2)
    s.put('C5', None, 'fieldc', name='ANNEE')
    s.put('A6', 'Débit de référence déclaré (m³/j)', 'labelb', cols=2)
    s.put('C6', None, 'v0', name='DREF')
    s.put('A7', 'Percentile 95 des débits entrants (m³/j)', 'labelb', cols=2)
    s.put('C7', None, 'v0', name='PC95')
    heads = ['Paramètre', '', 'Concentration moyenne (mg/l)', 'Flux moyen entrant (kg/j)', 'Rendement moyen (%)',
             'Flux moyen rejeté (kg/j)']
    for c, h in enumerate(heads, start=1):
        s.put((9, c), h, 'head')
    s.height(9, 1.0)
    row = 10
    for code in ['1313', '1314', '1319', '1551', '1350']:
        s.put((row, 1), PARAM_NAMES[code], 'param', rows=3)
        s.put((row, 2), 'Moyenne annuelle', 'sub')
        s.put((row, 3), None, 'v2', name='B1_%s' % code)
        s.put((row, 4), None, 'v1')
        s.put((row, 5), None, 'v1')
        s.put((row, 6), None, 'v1')
        s.put((row + 1, 2), 'Hors périodes de cas particulier :', 'note', cols=5)
        s.put((row + 2, 2), 'Moyenne en cas général', 'sub')
        s.put((row + 2, 3), None, 'v2')
        s.put((row + 2, 4), None, 'unused')
        s.put((row + 2, 5), None, 'v1')
        s.put((row + 2, 6), None, 'unused')
        row += 3
    notes(s, row + 1, ['Moyennes de l\'année sur les bilans d\'autosurveillance ; le rendement est celui de la '
                       'station, de l\'entrée à la sortie.'], 6)
    write_template('Modele_bilan_Flux_annuel_1.ods', 'Bilan annuel des flux', '1.1', [s])


# --- the monthly report -------------------------------------------------------

DAYS = 31
FIRST_DAY_ROW = 9


def daily_sheet(name, title, loc, blocks, page='A4L', events=False, first_sheet=False):
    """A sheet of daily values: `blocks` lists (code, kind) in column order;
    kind 'flow' (one column), 'one' (pH, rainfall: one column), 'conc'
    (remark and value), 'param' (remark, value, load)."""
    widths = [1.1]
    for code, kind in blocks:
        widths += {'flow': [1.8], 'one': [1.4], 'conc': [0.45, 1.5], 'param': [0.45, 1.5, 1.5]}[kind]
    if events:
        widths.append(5.5)
    s = Sheet(name, widths, page)
    last = len(widths)
    if first_sheet:
        s.put('A1', 'Département : ', 'dep', cols=6)
    s.put('A2', title, 'title', cols=last)
    s.height(2, 0.8)
    if first_sheet:
        s.put('A3', 'Station', 'labelb', cols=3)
        s.put('D3', None, 'field', cols=9, name='Station')
        s.put('A4', 'Mois', 'labelb', cols=3)
        s.put('D4', None, 'fieldc', cols=2, name='Mois')
        s.put('G4', 'Nombre de jours', 'labelb', cols=4)
        s.put('K4', None, 'vi', cols=2, name='nb_de_jours')
        s.put('A5', 'Débit de référence (m³/j)', 'labelb', cols=3)
        s.put('D5', None, 'v0', cols=2, name='CREF_1552')
        s.put('G5', 'Percentile 95 (m³/j)', 'labelb', cols=4)
        s.put('K5', None, 'v0', cols=2, name='CREF_PC95')
    else:
        s.put('A3', 'La station et le mois sont ceux de la feuille « Entrée A3 ».', 'note', cols=last)
    s.put('A7', 'Jour', 'head', rows=2)
    s.height(7, 0.85)
    s.height(8, 0.8)
    c = 2
    n = 0
    for code, kind in blocks:
        anchor = '%s_%s' % (loc, code)
        if kind == 'flow':
            s.put((7, c), 'Débit', 'param')
            s.put((8, c), 'm³/j', 'head')
            cols = [('v0', anchor)]
        elif kind == 'one':
            label, unit, fmt = {'1302': ('pH', 'unité pH', 'v1'), '1553': ('Pluie', 'mm', 'v1')}[code]
            s.put((7, c), label, 'param')
            s.put((8, c), unit, 'head')
            cols = [(fmt, anchor)]
        elif kind == 'conc':
            s.put((7, c), PARAM_NAMES[code], 'param', cols=2)
            s.put((8, c), None, 'head')
            s.put((8, c + 1), 'mg/l', 'head')
            cols = [('rem', anchor), ('v2', None)]
        else:
            n += 1
            if first_sheet:
                s.put((7, c), 'Paramètre supplémentaire %d' % n, 'param', cols=3, name='TITRE_PARAM%d' % n)
                s.put((8, c), None, 'head')
                s.put((8, c + 1), 'Conc.', 'head')
                s.put((8, c + 2), 'Flux', 'head')
            else:
                s.put((7, c), 'Paramètre suppl. %d' % n, 'param', cols=3)
                s.put((8, c), None, 'head')
                s.put((8, c + 1), 'Conc.', 'head')
                s.put((8, c + 2), 'Flux', 'head')
            cols = [('rem', anchor), ('v2', None), ('v1', None)]
        for k, (fmt, nm) in enumerate(cols):
            for d in range(DAYS):
                s.put((FIRST_DAY_ROW + d, c + k), None, fmt, name=nm if d == 0 else None)
        c += len(cols)
    if events:
        s.put((7, c), 'Événements du jour', 'param', rows=2)
        for d in range(DAYS):
            s.put((FIRST_DAY_ROW + d, c), None, 'event', name='%s_COMMENT' % loc if d == 0 else None)
    for d in range(DAYS):
        s.put((FIRST_DAY_ROW + d, 1), d + 1, 'day')
    notes(s, FIRST_DAY_ROW + DAYS + 1, ['« < » devant une concentration : valeur inférieure à la limite de '
                                        'quantification. Une case vide : pas de mesure ce jour.'], min(last, 20))
    return s


def station_sheet():
    blocks = REGULATED + ['PARAM1', 'PARAM2', 'PARAM3']
    s = Sheet('Station', [3.6] + [1.65, 1.3, 1.45] * len(blocks), 'A4L')
    last = 1 + 3 * len(blocks)
    s.put('A2', 'Bilan mensuel d\'autosurveillance – Résultats journaliers de la station', 'title', cols=last)
    s.height(2, 0.8)
    s.put('A3', 'La station et le mois sont ceux de la feuille « Entrée A3 ». Résultats des jours où la charge '
                'entrante est connue.', 'note', cols=last)
    s.put('A7', 'Jour', 'head', rows=2)
    s.height(7, 0.6)
    s.height(8, 0.8)
    for i, code in enumerate(blocks):
        c = 2 + 3 * i
        title = PARAM_NAMES.get(code) or 'Paramètre suppl. %s' % code[-1]
        s.put((7, c), title, 'param', cols=3)
        for k, h in enumerate(['Conc.\nmg/l', 'Rdt\n%', 'Flux\nkg/j']):
            s.put((8, c + k), h, 'head')
        for d in range(DAYS):
            for k, fmt in enumerate(['v2', 'v1', 'v1']):
                s.put((FIRST_DAY_ROW + d, c + k), None, fmt, name='B1_%s' % code if d == 0 and k == 0 else None)
        # the month's statistics and the limits in force
        for r in range(42, 46):
            for k in range(3):
                s.put((r, c + k), None, 'vi' if r == 42 else ['v2', 'v1', 'v1'][k],
                      name='DEP_%s' % code if r == 42 and k == 0 else None)
        for k in range(3):
            s.put((48, c + k), None, ['v2', 'v1', 'v1'][k], name='CMAX_%s' % code if k == 0 else None)
        s.put((49, c), None, 'v2')
        s.put((49, c + 1), None, 'unused')
        s.put((49, c + 2), None, 'unused')
    for d in range(DAYS):
        s.put((FIRST_DAY_ROW + d, 1), d + 1, 'day')
    s.put('A41', 'Statistiques du mois', 'section', cols=8)
    for r, label in zip(range(42, 46), ['Nb de dépassements', 'Moyenne', 'Maximum', 'Minimum']):
        s.put((r, 1), label, 'sub')
    s.put('A47', 'Prescriptions locales en vigueur ce mois', 'section', cols=8)
    s.put('A48', 'Valeur limite', 'sub')
    s.put('A49', 'Valeur rédhibitoire', 'sub')
    notes(s, 51, ['Les prescriptions sont celles du mois : celles d\'une période de cas particulier quand le mois en '
                  'fait partie, sinon celles du cas général. Le nombre de dépassements n\'est donné que pour un '
                  'paramètre jugé échantillon par échantillon.'], 20)
    return s


def mensuel():
    conc = [(c, 'conc') for c in REGULATED]
    params = [('PARAM1', 'param'), ('PARAM2', 'param'), ('PARAM3', 'param')]
    a3 = daily_sheet('Entrée A3', 'Bilan mensuel d\'autosurveillance – Entrée de la station (A3)', 'A3',
                     [('1552', 'flow'), ('1553', 'one'), ('1302', 'one')] + conc + params, first_sheet=True)
    a4 = daily_sheet('Sortie A4', 'Bilan mensuel d\'autosurveillance – Sortie de la station (A4)', 'A4',
                     [('1552', 'flow'), ('1302', 'one')] + conc + params, events=True)
    a2 = daily_sheet('Déversoir A2', 'Bilan mensuel d\'autosurveillance – Déversoir en tête de station (A2)', 'A2',
                     [('1552', 'flow')] + conc + params)
    a5 = daily_sheet('By-pass A5', 'Bilan mensuel d\'autosurveillance – By-pass en cours de traitement (A5)', 'A5',
                     [('1552', 'flow')] + conc + params)
    legend = legend_sheet('Légende', 'Lecture du bilan mensuel', [
        'Les feuilles « Entrée A3 », « Sortie A4 », « Déversoir A2 » et « By-pass A5 » donnent les mesures '
        'd\'autosurveillance de chaque jour du mois au point de mesure de la feuille.',
        'Les feuilles « Déversoir A2 » et « By-pass A5 » sont masquées quand aucun débit n\'y a été mesuré dans '
        'le mois.',
        '« < » devant une concentration : valeur inférieure à la limite de quantification (ou de détection).',
        'Un débit ou une pluie nuls sont notés 0 ; une case vide signifie qu\'il n\'y a pas eu de mesure ce jour.',
        'La feuille « Station » donne les concentrations, rendements et flux journaliers calculés, les '
        'statistiques du mois et les prescriptions locales en vigueur.',
        'Les paramètres supplémentaires sont ceux choisis dans l\'onglet des éditions ; leur nom et leur unité '
        'sont sur la feuille « Entrée A3 ».',
    ])
    observations = free_sheet('Observations', 'Observations de l\'exploitant sur le mois', 30)
    write_template('Modele_bilan_mensuel_3.ods', 'Bilan mensuel d\'autosurveillance', '3.0',
                   [a3, a4, a2, legend, a5, station_sheet(), observations])


# --- the annual report --------------------------------------------------------

MONTHS = ['Janvier', 'Février', 'Mars', 'Avril', 'Mai', 'Juin', 'Juillet', 'Août', 'Septembre', 'Octobre',
          'Novembre', 'Décembre']


def annual_columns(blocks, first):
    """Columns of the parameter blocks from column `first`: an extra
    parameter has a narrow column before its block, where its title
    starts. Returns {code: block column} and the widths."""
    widths = []
    where = {}
    c = first
    for code in blocks:
        if code.startswith('PARAM'):
            widths.append(0.3)
            c += 1
        where[code] = c
        widths += [1.65, 1.25, 1.4]
        c += 3
    return where, widths


def param_headers(s, where, row, title_style='param'):
    """Titles on `row`, units on `row` + 1."""
    n = 0
    for code, c in where.items():
        if code.startswith('PARAM'):
            n += 1
            # the title starts in the narrow column: left empty until the
            # report writes the parameter's name
            s.put((row, c - 1), None, title_style, cols=4, name='TITRE_PARAM%d' % n)
            s.put((row + 1, c - 1), None, None)
            s.put((row + 1, c), 'Conc.', 'head')
            s.put((row + 1, c + 1), 'Rdt\n%', 'head')
            s.put((row + 1, c + 2), 'Flux', 'head')
        else:
            s.put((row, c), PARAM_NAMES[code], title_style, cols=3)
            for k, h in enumerate(['Conc.\nmg/l', 'Rdt\n%', 'Flux\nkg/j']):
                s.put((row + 1, c + k), h, 'head')


def annuel():
    blocks = REGULATED + ['PARAM1', 'PARAM2', 'PARAM3']
    where, pw = annual_columns(blocks, 8)
    widths = [2.5, 3.6, 1.45, 1.45, 1.7, 1.7, 1.7] + pw
    last = len(widths)
    s = Sheet('Bilan annuel', widths, 'A3L')
    s.put('A1', 'Département : ', 'dep', cols=4)
    s.put('A2', 'Bilan annuel d\'autosurveillance', 'title', cols=last)
    s.height(2, 0.8)
    s.put('A3', 'Station', 'labelb', cols=2)
    s.put('C3', None, 'field', cols=12, name='Station')
    s.put('A4', 'Année', 'labelb', cols=2)
    s.put('C4', None, 'fieldc', cols=2, name='Annee')
    s.put('A5', 'Débit de référence (m³/j)', 'labelb', cols=2)
    s.put('C5', None, 'v0', cols=2, name='DREF')
    s.put('F5', 'Percentile 95 des débits entrants (m³/j)', 'labelb', cols=5)
    s.put('K5', None, 'v0', cols=2, name='PC95')

    s.put('A7', 'Mois', 'head', rows=2)
    s.put('B7', None, 'head', rows=2)
    s.put('C7', 'Pluviométrie (mm)', 'param', cols=2)
    s.put('C8', 'Cumul', 'head')
    s.put('D8', 'Moy. / max.', 'head')
    s.put('E7', 'Volumes journaliers (m³/j)', 'param', cols=3)
    s.put('E8', 'Entrée A3', 'head')
    s.put('F8', 'Tête A2', 'head')
    s.put('G8', 'By-pass A5', 'head')
    s.height(7, 0.85)
    s.height(8, 1.1)
    param_headers(s, where, 7)

    R = 9
    sub = ['Moyenne', 'Max. (rdt : min.)', 'Nb de dépassements']
    volumes = [('Pluvio_c', 3), ('Pluvio_m', 4), ('A3_1552', 5), ('A2_1552', 6), ('A5_1552', 7)]
    for m in range(12):
        r = R + 3 * m
        s.put((r, 1), MONTHS[m], 'dayb', rows=3)
        for k in range(3):
            s.put((r + k, 2), sub[k], 'sub')
        for nm, c in volumes:
            fmt = 'v1' if c <= 4 else 'v0'
            s.put((r, c), None, fmt, name=nm if m == 0 else None)
            s.put((r + 1, c), None, 'unused' if nm == 'Pluvio_c' else fmt)
            s.put((r + 2, c), None, 'unused')
        for code, c in where.items():
            for k in range(3):
                s.put((r, c + k), None, ['v2', 'v1', 'v1'][k], name='B1_%s' % code if m == 0 and k == 0 else None)
                s.put((r + 1, c + k), None, ['v2', 'v1', 'v1'][k])
                s.put((r + 2, c + k), None, 'vi')
            if code.startswith('PARAM'):
                for k in range(3):
                    s.put((r + k, c - 1), None, None)
    # the year's rainfall and volumes: rows R + 37 to R + 40
    y = R + 37
    s.put((y, 1), 'Année', 'dayb', rows=4)
    for k, label in enumerate(['Moyenne journalière', 'Maximum journalier', 'Minimum journalier', 'Total']):
        s.put((y + k, 2), label, 'sub')
        for nm, c in volumes:
            s.put((y + k, c), None, 'unused' if nm == 'Pluvio_m' else ('v1' if c <= 4 else 'v0'))
    # the year's results
    d = y + 6
    s.put((d - 1, 1), 'Résultats de l\'année (autosurveillance)', 'section', cols=7)
    s.put((d, 1), 'Année', 'dayb', rows=4)
    for k, label in enumerate(['Nb de dépassements', 'Moyenne', 'Maximum', 'Minimum']):
        s.put((d + k, 2), label, 'sub')
        for c in range(3, 8):
            s.put((d + k, c), None, 'unused')
    for code, c in where.items():
        for k in range(3):
            s.put((d, c + k), None, 'vi', name='DEP_%s' % code if k == 0 else None)
            for j in range(1, 4):
                s.put((d + j, c + k), None, ['v2', 'v1', 'v1'][k])
    # the local norms: the general case and the two special periods
    n = d + 6
    s.put((n - 1, 1), 'Prescriptions locales', 'section', cols=7)
    s.put((n, 1), 'Normes', 'dayb', rows=3)
    s.put((n, 2), 'Cas général', 'sub', cols=6)
    s.put((n + 1, 2), 'Période 1', 'sub', cols=6, name='MAX_CP1')
    s.put((n + 2, 2), 'Période 2', 'sub', cols=6, name='MAX_CP2')
    # the months of the two periods, under "MAX_CP2", kept out of sight
    s.put((n + 3, 1), 'N° des mois', 'sub')
    for k in range(4):
        s.put((n + 3, 2 + k), None, 'vi')
    s.hidden_rows.add(n + 3)
    for code, c in where.items():
        for i in range(3):
            for k in range(3):
                s.put((n + i, c + k), None, ['v2', 'v1', 'v1'][k], name='MAX_%s' % code if i == 0 and k == 0 else None)
    h = n + 5
    s.put((h, 1), 'Valeurs rédhibitoires (mg/l)', 'dayb', rows=3)
    for k, label in enumerate(['Cas général', 'Période 1', 'Période 2']):
        s.put((h + k, 2), label, 'sub', cols=6)
    for code, c in where.items():
        rhe = code not in ('1551', '1350')
        for i in range(3):
            s.put((h + i, c), None, 'v2' if rhe else 'unused', name='RHE_%s' % code if rhe and i == 0 else None)
            s.put((h + i, c + 1), None, 'unused')
            s.put((h + i, c + 2), None, 'unused')
    s.height(h, 0.5)
    notes(s, h + 4, [
        'Mois : moyenne, maximum (le minimum pour le rendement) et nombre de jours de dépassement des concentrations, '
        'rendements et flux ; pluie : cumul du mois, puis moyenne et maximum journaliers.',
        'Une case vide : pas de mesure. Les prescriptions des périodes de cas particulier sont celles du cas général '
        'quand le paramètre n\'a pas de cas particulier.'], 30)

    ind = Sheet('Indicateurs', [9.5] + [2.2] * 6, 'A4P')
    ind.put('A1', 'Indicateurs annuels', 'title', cols=7)
    ind.height(1, 0.8)
    order = ['1305', '1314', '1313', '1551', '1319', '1350']
    ind.put('A3', 'Indicateur', 'head')
    for k, code in enumerate(order):
        ind.put((3, 2 + k), PARAM_NAMES[code], 'param')
    rows = ['Rendement moyen du système de traitement (%)', 'Flux moyen sortant du système de traitement (kg/j)',
            'Flux moyen entrant dans le système de traitement (kg/j)',
            'Flux moyen éliminé par le système de traitement (kg/j)',
            'Bilans réalisés hors conditions normales d\'exploitation (% des bilans)']
    for i, label in enumerate(rows):
        ind.put((4 + i, 1), label, 'label')
        ind.height(4 + i, 0.8)
        for k, code in enumerate(order):
            ind.put((4 + i, 2 + k), None, 'v1', name='IND_%s' % code if i == 0 else None)
    singles = [
        (10, 'Charges de référence', None),
        (11, 'Charge maximale entrante : plus forte moyenne hebdomadaire du flux de DBO5 (kg/j)', 'POL_MAX_E'),
        (12, 'Débit maximal entrant : plus forte moyenne hebdomadaire du débit (m³/j)', 'D_MAX_E'),
        (14, 'Boues et sous-produits', None),
        (15, 'Matières sèches produites par le système de traitement (t)', 'QA_MS_P'),
        (16, 'Apports extérieurs entrants dans le système de traitement (m³)', 'QA_AE_E'),
        (17, 'Sous-produits sortants du système de traitement (t)', 'QA_SP_S'),
        (18, 'Matières sèches évacuées (t)', 'QA_MS_EV'),
        (20, 'Destination des matières sèches évacuées (% du total évacué)', None),
    ]
    destinations = [
        ('Épandage agricole', 'Epandage'), ('Épandage forestier, espaces verts', 'Foret'),
        ('Compostage', 'Compostage'), ('Compostage « produit »', 'CompostProd'),
        ('Compostage « déchet »', 'CompostDech'), ('Méthanisation', 'Methanis'), ('Centre de séchage', 'Sechage'),
        ('Incinération', 'Incineration'), ('Valorisation industrielle', 'ValIndust'), ('Décharge', 'Decharge'),
        ('Dépôt', 'Depot'), ('Système de collecte', 'Syst_collecte'), ('Autre station d\'épuration', 'Autre'),
        ('Unité de traitement de sous-produits', 'UTSP'), ('Transit', 'Transit')]
    for i, (label, nm) in enumerate(destinations):
        singles.append((21 + i, label, nm))
    for r, label, nm in singles:
        if nm is None:
            ind.put((r, 1), label, 'section', cols=7)
            ind.height(r, 0.7)
        else:
            ind.put((r, 1), label, 'label')
            ind.put((r, 2), None, 'v1' if r >= 21 or r == 11 else ('v0' if r in (12, 16) else 'v1'), name=nm)
            if r < 21:
                ind.height(r, 0.8)
    notes(ind, 37, ['Une case vide : valeur nulle ou non calculée.'], 7)

    legend = legend_sheet('Légende', 'Lecture du bilan annuel', [
        'La feuille « Bilan annuel » donne, mois par mois, la pluviométrie, les volumes journaliers aux points A3, '
        'A2 et A5 et, pour chaque paramètre, la moyenne, le maximum (le minimum pour le rendement) et le nombre de '
        'jours de dépassement des concentrations, rendements et flux.',
        'Sous les mois : les statistiques de l\'année, puis les prescriptions locales du cas général et des périodes '
        'de cas particulier, avec les valeurs rédhibitoires.',
        'La feuille « Indicateurs » donne les indicateurs annuels, les charges de référence et le devenir des '
        'boues.',
        'Les paramètres supplémentaires sont ceux choisis dans l\'onglet des éditions ; les colonnes d\'un '
        'paramètre supplémentaire non choisi sont masquées, et le flux d\'un paramètre microbiologique aussi.',
    ])
    facts = free_sheet('Faits marquants', 'Faits marquants de l\'année', 30)
    observations = free_sheet('Observations', 'Observations de l\'exploitant', 30)
    write_template('Modele_bilan_annuel_4.ods', 'Bilan annuel d\'autosurveillance', '4.0',
                   [s, legend, facts, observations, ind])


# --- the inter-annual report --------------------------------------------------

def interannuel():
    blocks = REGULATED + ['PARAM1', 'PARAM2', 'PARAM3']
    where, pw = annual_columns(blocks, 3)
    widths = [1.6, 3.4] + pw
    last = len(widths)
    s = Sheet('tableau interannuel', widths, 'A3L')
    s.put('A1', 'Département : ', 'dep', cols=4)
    s.put('A2', 'Bilan inter-annuel d\'autosurveillance (cinq années)', 'title', cols=last)
    s.height(2, 0.8)
    s.put('A3', 'Station', 'labelb', cols=2)
    s.put('C3', None, 'field', cols=12, name='Station')
    s.put('A4', 'Débit de référence (m³/j)', 'labelb', cols=2)
    s.put('C4', None, 'v0', cols=2, name='DREF')
    s.put('F4', 'Percentile 95 des débits entrants (m³/j)', 'labelb', cols=5)
    s.put('K4', None, 'v0', cols=2, name='PC95')
    s.put('A6', 'Année', 'head', rows=2)
    s.put('B6', None, 'head', rows=2)
    s.height(6, 0.85)
    s.height(7, 1.1)
    param_headers(s, where, 6)
    R = 8
    for k in range(5):
        r = R + 2 * k
        s.put((r, 1), None, 'dayb', rows=2, name='B1_ANNEE' if k == 0 else None)
        s.put((r, 2), 'Moyenne', 'sub')
        s.put((r + 1, 2), 'Max. (rdt : min.)', 'sub')
        for code, c in where.items():
            for j in range(2):
                for i in range(3):
                    s.put((r + j, c + i), None, ['v2', 'v1', 'v1'][i],
                          name='B1_%s' % code if k == 0 and j == 0 and i == 0 else None)
                if code.startswith('PARAM'):
                    s.put((r + j, c - 1), None, None)
    notes(s, R + 11, ['Moyennes et extrêmes de chaque année sur les bilans d\'autosurveillance ; pour le rendement, '
                      'le minimum de l\'année. Une année sans résultat est laissée vide.'], 20)
    write_template('Modele_bilan_interannuel_1.ods', 'Bilan inter-annuel d\'autosurveillance', '1.0', [s])


# --- the compliance report ----------------------------------------------------

# The rows of each table: (label, [(CHAMP, DX), ...], kind) from the anchor's
# row; kind 'num', 'int', 'text', 'conf', 'section' (a title row, no field),
# 'periods' (the heads of the three columns), 'title' (the parameter's name).
SAMPLE_ROWS = [
    ('title', None, []),
    ('periods', None, []),
    ('Concentration maximale (mg/l)', 'num', [('C_MAX_S', 0), ('C_MAX_S_EX1', 1), ('C_MAX_S_EX2', 2)]),
    ('Concentration et rendement (Et / Ou)', 'text', [('ETOU', 0)]),
    ('Rendement minimal (%)', 'num', [('R_ELIM_MIN', 0), ('R_ELIM_MIN_EX1', 1), ('R_ELIM_MIN_EX2', 2)]),
    ('Avec le flux (Et / Ou)', 'text', [('ETOU_F', 0)]),
    ('Flux maximal (kg/j)', 'num', [('F_MAX_S', 0), ('F_MAX_S_EX1', 1), ('F_MAX_S_EX2', 2)]),
    ('Valeur rédhibitoire (mg/l)', 'num', [('C_REDHIB_S', 0), ('C_REDHIB_S_EX1', 1), ('C_REDHIB_S_EX2', 2)]),
    ('Nombre de bilans annuels prescrits', 'int', [('NB_MES_AN', 0)]),
    ('Résultats de l\'année', 'section', []),
    ('Nombre de bilans réalisés', 'int', [('NB_MES_RT', 0)]),
    ('dont hors conditions normales d\'exploitation', 'int', [('NB_MES_HCN', 0)]),
    ('Nombre de bilans retenus', 'int', [('NB_MES_R', 0)]),
    ('Nombre de bilans non conformes', 'int', [('NB_MES_D', 0)]),
    ('Nombre de non-conformités tolérées', 'int', [('NB_TOL', 0)]),
    ('Nombre de dépassements de la valeur rédhibitoire', 'int', [('NB_MES_RH', 0)]),
    ('Concentration maximale mesurée (mg/l)', 'num', [('MAX_C', 0)]),
    ('Rendement minimal mesuré (%)', 'num', [('MIN_R', 0)]),
    ('Flux maximal mesuré (kg/j)', 'num', [('MAX_F', 0)]),
    ('Conformité du paramètre', 'conf', [('CONF', 0)]),
]

MEAN_ROWS = [
    ('title', None, []),
    ('periods', None, []),
    ('Concentration moyenne maximale (mg/l)', 'num', [('C_MAX_S', 0), ('C_MAX_S_EX1', 1), ('C_MAX_S_EX2', 2)]),
    ('Concentration et rendement (Et / Ou)', 'text', [('ETOU', 0)]),
    ('Rendement moyen minimal (%)', 'num', [('R_ELIM_MIN', 0), ('R_ELIM_MIN_EX1', 1), ('R_ELIM_MIN_EX2', 2)]),
    ('Avec le flux (Et / Ou)', 'text', [('ETOU_F', 0)]),
    ('Flux moyen maximal (kg/j)', 'num', [('F_MAX_S', 0), ('F_MAX_S_EX1', 1), ('F_MAX_S_EX2', 2)]),
    ('Nombre de bilans annuels prescrits', 'int', [('NB_MES_AN', 0)]),
    ('Résultats de l\'année', 'section', []),
    ('Nombre de bilans réalisés', 'int', [('NB_MES_RT', 0)]),
    ('dont hors conditions normales d\'exploitation', 'int', [('NB_MES_HCN', 0)]),
    ('Nombre de bilans retenus', 'int', [('NB_MES_R', 0)]),
    ('Concentration moyenne (mg/l)', 'num', [('MOY_C_CG', 0), ('MOY_C_EX1', 1), ('MOY_C_EX2', 2)]),
    ('Rendement moyen (%)', 'num', [('MOY_R_CG', 0), ('MOY_R_EX1', 1), ('MOY_R_EX2', 2)]),
    ('Flux moyen (kg/j)', 'num', [('MOY_F_CG', 0), ('MOY_F_EX1', 1), ('MOY_F_EX2', 2)]),
    ('Concentration maximale mesurée (mg/l)', 'num', [('MAX_C', 0)]),
    ('Rendement minimal mesuré (%)', 'num', [('MIN_R', 0)]),
    ('Flux maximal mesuré (kg/j)', 'num', [('MAX_F', 0)]),
    ('Conformité du paramètre', 'conf', [('CONF', 0)]),
]

T1_ROWS = [
    ('Concentration maximale (mg/l)', 'num', [('C_MAX_S', 0)]),
    ('Valeur rédhibitoire (mg/l)', 'num', [('C_REDHIB_S', 0)]),
    ('Rendement minimal (%)', 'num', [('R_ELIM_MIN', 0)]),
    ('Nombre de bilans annuels prescrits', 'int', [('NB_MES_AN', 0)]),
    ('Résultats de l\'année', 'section', []),
    ('Nombre de bilans réalisés', 'int', [('NB_MES_RT', 0)]),
    ('Nombre de bilans retenus', 'int', [('NB_MES_R_EU', 0)]),
    ('Nombre de bilans non conformes', 'int', [('NB_MES_D_EU', 0)]),
    ('Nombre de non-conformités tolérées', 'int', [('NB_TOL_EU', 0)]),
    ('Nombre de dépassements de la valeur rédhibitoire', 'int', [('NB_MES_RH_EU', 0)]),
    ('Conformité du paramètre', 'conf', [('CONF_EU', 0)]),
]

T2_ROWS = [
    ('Traitement requis', 'conf', []),
    ('Concentration moyenne maximale (mg/l)', 'num', [('C_MAX_S', 0)]),
    ('Rendement moyen minimal (%)', 'num', [('R_ELIM_MIN', 0)]),
    ('Nombre de bilans annuels prescrits', 'int', [('NB_MES_AN', 0)]),
    ('Résultats de l\'année', 'section', []),
    ('Nombre de bilans réalisés', 'int', [('NB_MES_RT', 0)]),
    ('Nombre de bilans retenus', 'int', [('NB_MES_R_EU', 0)]),
    ('Concentration moyenne annuelle (mg/l)', 'num', [('MOY_C_CN', 0)]),
    ('Rendement moyen annuel (%)', 'num', [('MOY_R_CN', 0)]),
    ('Conformité', 'conf', [('CONF_EU', 0)]),
]

FORMATS = {'num': 'v2', 'int': 'vi', 'text': 'conf', 'conf': 'conf'}


def with_name_and_marker(rows):
    """The rows of a table of further parameters: the parameter's name on
    the title row, then the microbiological marker."""
    out = [('title', None, [('NOM', 0)])]
    out.append(('Paramètre microbiologique', 'conf', [('MICROBIO', 0)]))
    out.extend(rows[1:])
    return out


def offsets(rows):
    """CHAMP -> (DX, DY)."""
    out = {}
    for dy, (_, _, fields) in enumerate(rows):
        for champ, dx in fields:
            assert champ not in out, champ
            out[champ] = (dx, dy)
    return out


def block_table(s, rows, anchors, label_col, first_row, titles):
    """Parameter blocks of three columns (general case, period 1, period 2)
    side by side from column 2 with a narrow column between them."""
    for k, anchor in enumerate(anchors):
        c = 2 + 4 * k
        for dy, (label, kind, fields) in enumerate(rows):
            r = first_row + dy
            if label == 'title':
                s.put((r, c), titles[k], 'param', cols=3, name=anchor)
            elif label == 'periods':
                for i, h in enumerate(['Cas général', 'Période 1', 'Période 2']):
                    s.put((r, c + i), h, 'head')
            elif kind == 'section':
                continue
            elif len(fields) == 3:
                for i in range(3):
                    s.put((r, c + i), None, FORMATS[kind])
            else:
                s.put((r, c), None, 'v2c' if kind == 'num' else FORMATS[kind], cols=3)
            if k + 1 < len(anchors):
                s.put((r, c + 3), None, None)
    for dy, (label, kind, fields) in enumerate(rows):
        r = first_row + dy
        if label == 'title':
            s.put((r, label_col), None, None)
        elif label == 'periods':
            s.put((r, label_col), None, 'head')
        elif kind == 'section':
            s.put((r, label_col), label, 'section', cols=1 + 4 * len(anchors) - 1)
            s.height(r, 0.7)
        else:
            s.put((r, label_col), label, 'label')
    return first_row + len(rows)


def conformite():
    sheets = []
    layouts = {}

    # T1: the directive's COD and BOD5
    t1 = Sheet('Tableau T1', [9.0, 3.4, 3.4], 'A4P')
    t1.put('A1', 'Tableau T1 – Conformité au regard de la directive : DCO et DBO5', 'title', cols=3)
    t1.height(1, 0.8)
    t1.put('A3', 'Année', 'labelb')
    t1.put('B3', None, 'vi', name='Annee')
    t1.put('A4', 'Débit de référence (m³/j)', 'labelb')
    t1.put('B4', None, 'v0', name='DREF_CEE')
    t1.put('A5', 'Charge nominale (kg/j de DBO5)', 'labelb')
    t1.put('B5', None, 'fieldr', name='CNOMINALE')
    t1.put('A7', 'Obligations nationales', 'head')
    t1.put('B7', 'DCO', 'param')
    t1.put('C7', 'DBO5', 'param')
    for dy, (label, kind, fields) in enumerate(T1_ROWS):
        r = 8 + dy
        if kind == 'section':
            t1.put((r, 1), label, 'section', cols=3)
            t1.height(r, 0.7)
            continue
        t1.put((r, 1), label, 'label')
        for k, anchor in enumerate(['T1_1314', 'T1_1313']):
            t1.put((r, 2 + k), None, FORMATS[kind], name=anchor if dy == 0 else None)
    r = 8 + len(T1_ROWS) + 1
    t1.put((r, 1), 'Conformité de la station au regard de la directive', 'labelb')
    t1.put((r, 2), None, 'conf', cols=2, name='CONF_CEE')
    t1.put((r + 1, 1), 'Décision de l\'administration', 'labelb')
    t1.put((r + 1, 2), None, 'conf', cols=2, name='CONF_CEE_ADM')
    layouts['T1'] = offsets(T1_ROWS)
    sheets.append(t1)

    # T2: the directive's nitrogen, phosphorus and microbiology
    t2 = Sheet('Tableau T2', [8.0, 3.0, 3.0, 3.4], 'A4P')
    t2.put('A1', 'Tableau T2 – Conformité au regard de la directive : azote, phosphore et traitement '
                 'microbiologique', 'title', cols=4)
    t2.height(1, 1.1)
    t2.put('A5', 'Obligations nationales', 'head')
    t2.put('B5', 'NGL', 'param')
    t2.put('C5', 'Pt', 'param')
    t2.put('D5', 'Traitement microbiologique', 'param')
    t2.height(5, 0.9)
    for dy, (label, kind, fields) in enumerate(T2_ROWS):
        r = 6 + dy
        if kind == 'section':
            t2.put((r, 1), label, 'section', cols=4)
            t2.height(r, 0.7)
            continue
        t2.put((r, 1), label, 'labelb' if dy == 0 else 'label')
        for k, anchor in enumerate(['T2_1551', 'T2_1350']):
            t2.put((r, 2 + k), None, FORMATS[kind], name=anchor if dy == 0 else None)
        microbe = dy == 0 or (fields and fields[0][0] == 'CONF_EU')
        t2.put((r, 4), None, 'conf' if microbe else 'unused', name='T2_MICROB' if dy == 0 else None)
    layouts['T2'] = offsets(T2_ROWS)
    sheets.append(t2)

    def local_sheet(name, title, rows, anchors, titles, extra=None):
        s = Sheet(name, [9.6] + ([2.2, 2.2, 2.2, 0.3] * len(anchors))[:-1], 'A4L')
        s.put('A1', title, 'title', cols=1 + 4 * len(anchors) - 1)
        s.height(1, 0.8)
        first = 3
        if extra:
            first = extra(s)
        end = block_table(s, rows, anchors, 1, first, titles)
        return s, end

    def t3_head(s):
        s.put('A3', 'Débit de référence (m³/j)', 'labelb')
        s.put('B3', None, 'v0', cols=2, name='DREF')
        s.put('A4', 'Période de cas particulier 1', 'labelb')
        s.put('B4', None, 'field', cols=11, name='CAS_PART_1')
        s.put('A5', 'Période de cas particulier 2', 'labelb')
        s.put('B5', None, 'field', cols=11, name='CAS_PART_2')
        return 7

    t3, end = local_sheet('Tableau T3', 'Tableau T3 – Conformité aux prescriptions locales : MES, DCO et DBO5 '
                          '(jugées bilan par bilan)', SAMPLE_ROWS, ['T3_1305', 'T3_1314', 'T3_1313'],
                          ['MES', 'DCO', 'DBO5'], t3_head)
    t3.put((end + 1, 1), 'Conformité de la station aux prescriptions locales', 'labelb')
    t3.put((end + 1, 2), None, 'conf', cols=3, name='CONF_LOCALE')
    t3.put((end + 2, 1), 'Décision de l\'administration', 'labelb')
    t3.put((end + 2, 2), None, 'conf', cols=3, name='CONF_LOCALE_ADM')
    t3.put((end + 3, 1), 'Jours de l\'année avec une mesure de débit (%)', 'labelb')
    t3.put((end + 3, 2), None, 'vi', name='PERCENT_DEBITS')
    layouts['T3'] = offsets(SAMPLE_ROWS)

    further_sample = with_name_and_marker(SAMPLE_ROWS)
    t4, _ = local_sheet('Tableau T4', 'Tableau T4 – Autres paramètres locaux jugés bilan par bilan', further_sample,
                        ['T4_PARAM1', 'T4_PARAM2', 'T4_PARAM3'], ['Paramètre 1', 'Paramètre 2', 'Paramètre 3'])
    layouts['T4'] = offsets(further_sample)

    t5, _ = local_sheet('Tableau T5', 'Tableau T5 – Azote et phosphore jugés en moyenne annuelle', MEAN_ROWS,
                        ['T5_1551', 'T5_1319', 'T5_1350'], ['NGL', 'NK', 'Pt'])
    layouts['T5'] = offsets(MEAN_ROWS)

    further_mean = with_name_and_marker(MEAN_ROWS)
    t6, _ = local_sheet('Tableau T6', 'Tableau T6 – Autres paramètres locaux jugés en moyenne annuelle', further_mean,
                        ['T6_PARAM1', 'T6_PARAM2', 'T6_PARAM3'], ['Paramètre 1', 'Paramètre 2', 'Paramètre 3'])
    layouts['T6'] = offsets(further_mean)

    t7, _ = local_sheet('Tableau T7', 'Tableau T7 – Azote et phosphore jugés bilan par bilan', SAMPLE_ROWS,
                        ['T7_1551', 'T7_1319', 'T7_1350'], ['NGL', 'NK', 'Pt'])
    layouts['T7'] = offsets(SAMPLE_ROWS)

    # T7 is the sixth sheet, T6 the seventh
    sheets += [t3, t4, t5, t7, t6]
    write_template('Modele_conformite_1.ods', 'Bilan de conformité', '1.2', sheets, header=True, default_row=0.5)
    return layouts


def sql(layouts):
    lines = ['-- The cells of the compliance report\'s fields (template "Modele_conformite_1"):',
             '-- each field at its table\'s parameter anchor moved DX columns and DY rows.',
             '-- Written by reports/templates/make_workbooks.py --sql.']
    for table in ['T1', 'T2', 'T3', 'T4', 'T5', 'T6', 'T7']:
        for champ, (dx, dy) in sorted(layouts[table].items(), key=lambda kv: (kv[1][1], kv[1][0], kv[0])):
            lines.append("INSERT INTO C_CONFORMITE_%s (CHAMP, DX, DY) VALUES ('%s', %d, %d);" % (table, champ, dx, dy))
    return '\n'.join(lines)


def main():
    flux_annuel()
    mensuel()
    annuel()
    interannuel()
    layouts = conformite()
    if '--sql' in sys.argv[1:]:
        print(sql(layouts))


if __name__ == '__main__':
    main()
