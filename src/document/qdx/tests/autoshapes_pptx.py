#!/usr/bin/env python3
# Writes a one-slide presentation with one preset shape of each auto-shape type, in a grid of 108-point cells
# (13 to a row, in the order given), each shape a 90 x 72 point box filled and outlined in black, so that a
# PDF of it at 72 dots per inch puts each box where the engine's sheet of the same types does.
#   autoshapes_pptx.py out.pptx type:preset ...
import sys
import zipfile

EMU = 12700  # per point
COLUMNS, CELL, BOX_W, BOX_H = 13, 108, 90, 72

NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')


def shape(i, index, preset):
    x = (index % COLUMNS) * CELL + (CELL - BOX_W) // 2
    y = (index // COLUMNS) * CELL + (CELL - BOX_H) // 2
    return ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="s%d"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>'
            '<a:xfrm><a:off x="%d" y="%d"/><a:ext cx="%d" cy="%d"/></a:xfrm><a:prstGeom prst="%s"><a:avLst/>'
            '</a:prstGeom><a:solidFill><a:srgbClr val="000000"/></a:solidFill><a:ln w="12700"><a:solidFill>'
            '<a:srgbClr val="000000"/></a:solidFill></a:ln></p:spPr></p:sp>'
            % (i + 2, i, x * EMU, y * EMU, BOX_W * EMU, BOX_H * EMU, preset))


def main():
    out = sys.argv[1]
    presets = [a.split(':', 1)[1] for a in sys.argv[2:]]
    rows = (len(presets) + COLUMNS - 1) // COLUMNS
    width, height = COLUMNS * CELL * EMU, rows * CELL * EMU
    shapes = ''.join(shape(i, i, p) for i, p in enumerate(presets))
    files = {
        '[Content_Types].xml':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/'
            'package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-'
            'package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override '
            'PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.'
            'presentationml.presentation.main+xml"/><Override PartName="/ppt/slides/slide1.xml" ContentType='
            '"application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/><Override PartName='
            '"/ppt/slideMasters/slideMaster1.xml" ContentType="application/vnd.openxmlformats-officedocument.'
            'presentationml.slideMaster+xml"/><Override PartName="/ppt/slideLayouts/slideLayout1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml"/>'
            '<Override PartName="/ppt/theme/theme1.xml" ContentType="application/vnd.openxmlformats-'
            'officedocument.theme+xml"/></Types>',
        '_rels/.rels':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.'
            'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.'
            'openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="ppt/presentation.xml"/>'
            '</Relationships>',
        'ppt/presentation.xml':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:presentation %s><p:sldMasterIdLst>'
            '<p:sldMasterId id="2147483648" r:id="rId2"/></p:sldMasterIdLst><p:sldIdLst><p:sldId id="256" '
            'r:id="rId1"/></p:sldIdLst><p:sldSz cx="%d" cy="%d"/><p:notesSz cx="%d" cy="%d"/></p:presentation>'
            % (NS, width, height, height, width),
        'ppt/_rels/presentation.xml.rels':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.'
            'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.'
            'openxmlformats.org/officeDocument/2006/relationships/slide" Target="slides/slide1.xml"/>'
            '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'slideMaster" Target="slideMasters/slideMaster1.xml"/><Relationship Id="rId3" Type="http://schemas.'
            'openxmlformats.org/officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/>'
            '</Relationships>',
        'ppt/slides/slide1.xml':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:sld %s><p:cSld><p:spTree><p:nvGrpSpPr>'
            '<p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>%s</p:spTree></p:cSld>'
            '</p:sld>' % (NS, shapes),
        'ppt/slides/_rels/slide1.xml.rels':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.'
            'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.'
            'openxmlformats.org/officeDocument/2006/relationships/slideLayout" Target="../slideLayouts/'
            'slideLayout1.xml"/></Relationships>',
        'ppt/slideLayouts/slideLayout1.xml':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:sldLayout %s><p:cSld><p:spTree>'
            '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree>'
            '</p:cSld></p:sldLayout>' % NS,
        'ppt/slideLayouts/_rels/slideLayout1.xml.rels':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.'
            'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.'
            'openxmlformats.org/officeDocument/2006/relationships/slideMaster" Target="../slideMasters/'
            'slideMaster1.xml"/></Relationships>',
        'ppt/slideMasters/slideMaster1.xml':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:sldMaster %s><p:cSld><p:bg><p:bgPr>'
            '<a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill><a:effectLst/></p:bgPr></p:bg><p:spTree>'
            '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree>'
            '</p:cSld><p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" '
            'accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" '
            'folHlink="folHlink"/><p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/>'
            '</p:sldLayoutIdLst></p:sldMaster>' % NS,
        'ppt/slideMasters/_rels/slideMaster1.xml.rels':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.'
            'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.'
            'openxmlformats.org/officeDocument/2006/relationships/slideLayout" Target="../slideLayouts/'
            'slideLayout1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/'
            '2006/relationships/theme" Target="../theme/theme1.xml"/></Relationships>',
        'ppt/theme/theme1.xml':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><a:theme xmlns:a="http://schemas.'
            'openxmlformats.org/drawingml/2006/main" name="t"><a:themeElements><a:clrScheme name="c">'
            + ''.join('<a:%s><a:srgbClr val="%s"/></a:%s>' % (n, v, n) for n, v in (
                ('dk1', '000000'), ('lt1', 'FFFFFF'), ('dk2', '000000'), ('lt2', 'FFFFFF'), ('accent1', '000000'),
                ('accent2', '000000'), ('accent3', '000000'), ('accent4', '000000'), ('accent5', '000000'),
                ('accent6', '000000'), ('hlink', '000000'), ('folHlink', '000000'))) +
            '</a:clrScheme><a:fontScheme name="f"><a:majorFont><a:latin typeface="Arial"/><a:ea typeface=""/>'
            '<a:cs typeface=""/></a:majorFont><a:minorFont><a:latin typeface="Arial"/><a:ea typeface=""/>'
            '<a:cs typeface=""/></a:minorFont></a:fontScheme><a:fmtScheme name="m"><a:fillStyleLst>'
            + '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>' * 3 + '</a:fillStyleLst><a:lnStyleLst>'
            + '<a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>' * 3 +
            '</a:lnStyleLst><a:effectStyleLst>' + '<a:effectStyle><a:effectLst/></a:effectStyle>' * 3 +
            '</a:effectStyleLst><a:bgFillStyleLst>' + '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>' * 3
            + '</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>',
    }
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in files.items():
            z.writestr(name, text)


if __name__ == '__main__':
    main()
