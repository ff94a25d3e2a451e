#!/usr/bin/python3
"""Copies the board's flags from iso-flags-svg's country-4x3 set, named by the
planner's country code (tools/flags/sources.tsv), without editor metadata.
Run once: minify_flags.py <country-4x3 dir> <sources.tsv> <out dir>"""
import math, os, re, sys
import xml.etree.ElementTree as ET

SVG = 'http://www.w3.org/2000/svg'
XLINK = 'http://www.w3.org/1999/xlink'
DROP_NS = ('http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd',
           'http://www.inkscape.org/namespaces/inkscape',
           'http://www.w3.org/1999/02/22-rdf-syntax-ns#',
           'http://creativecommons.org/ns#', 'http://purl.org/dc/elements/1.1/')
ET.register_namespace('', SVG)
ET.register_namespace('xlink', XLINK)
TOKEN = re.compile(r'([A-DF-Za-df-z])|([-+]?(?:\d+\.\d*|\.\d+|\d+)(?:[eE][-+]?\d+)?)')


def ns(name):
    return name[1:].split('}')[0] if name.startswith('{') else ''


def shorten(value, decimals):
    # Rounded to a hundredth of a unit of a 640-unit picture: far below a
    # pixel even on a wall screen. Separators the grammar does not need go.
    out = []
    prev_number = False
    for m in TOKEN.finditer(value):
        if m.group(1):
            out.append(m.group(1))
            prev_number = False
            continue
        s = ('%.*f' % (decimals, float(m.group(2)))).rstrip('0').rstrip('.')
        s = re.sub(r'^(-?)0\.', r'\1.', s)
        if s in ('-0', '', '-'):
            s = '0'
        if prev_number and not s.startswith('-'):
            out.append(' ')
        out.append(s)
        prev_number = True
    return ''.join(out)


def minify(src, dst):
    text = open(src, encoding='utf-8').read()
    root = ET.fromstring(text)
    vb = re.search(r'viewBox="[^"]*?[ ,]([-\d.e]+)[ ,]+[-\d.e]+"', text)
    width = float(vb.group(1)) if vb else 640.0
    decimals = max(2, 2 + math.ceil(math.log10(640.0 / width)))
    refs = set(re.findall(r'url\(#([^)]+)\)', text)) | set(re.findall(r'href="#([^"]+)"', text))
    for parent in list(root.iter()):
        for child in list(parent):
            if not isinstance(child.tag, str) or ns(child.tag) in DROP_NS or \
               child.tag in ('{%s}metadata' % SVG, '{%s}title' % SVG, '{%s}desc' % SVG):
                parent.remove(child)
    for el in root.iter():
        for a in list(el.attrib):
            if ns(a) in DROP_NS or (a == 'id' and el.attrib[a] not in refs):
                del el.attrib[a]
        for a in ('d', 'points'):
            if a in el.attrib:
                el.attrib[a] = shorten(el.attrib[a], decimals)
        if el.text is not None and not el.text.strip():
            el.text = None
        if el.tail is not None and not el.tail.strip():
            el.tail = None
    for a in ('x', 'y', 'version'):
        root.attrib.pop(a, None)
    if 'viewBox' not in root.attrib:
        # Without a view box the picture would be cut, not scaled, in a smaller box.
        w, h = root.attrib.get('width'), root.attrib.get('height')
        root.attrib['viewBox'] = '0 0 %s %s' % (w, h)
    out = ET.tostring(root, encoding='unicode')
    with open(dst, 'w', encoding='utf-8') as f:
        f.write(out + '\n')


def main():
    srcdir, table, outdir = sys.argv[1:4]
    for line in open(table, encoding='utf-8'):
        if line.startswith('#') or line.startswith('KestroCode'):
            continue
        code, source = line.rstrip('\n').split('\t')
        if source.startswith('svg:'):
            minify(os.path.join(srcdir, source[4:] + '.svg'), os.path.join(outdir, code + '.svg'))


main()
