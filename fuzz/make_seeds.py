#!/usr/bin/env python3
"""Writes the small seed corpus of each fuzz program into fuzz/corpus/<name>/.

Run again after a reader's format changes; the seeds are committed. Pictures
and sounds are made here from plain bytes (zlib, struct, wave, zipfile) so no
file comes from elsewhere. The JPEG seeds need libjpeg's cjpeg
(libjpeg-turbo-progs) and the FLAC seeds sox; without them the committed ones
are kept.
"""
import io, os, plistlib, shutil, struct, subprocess, sys, wave, zipfile, zlib

ROOT = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(ROOT)


def put(target, name, data):
    folder = os.path.join(ROOT, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def s(text):  # an archive string: uint32 length, then the bytes
    b = text.encode()
    return struct.pack('<I', len(b)) + b


def png(w, h, alpha=True):
    kind = 6 if alpha else 2
    px = 4 if alpha else 3
    rows = b''.join(b'\0' + bytes((x * 40 + y * 9) % 256 for x in range(w * px)) for y in range(h))
    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, kind, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def pvr(w, h, kind, levels):
    data = b''.join(levels)
    header = struct.pack('<13I', 52, h, w, max(len(levels) - 1, 0), kind | 0x8000, len(data), 32, 0, 0, 0, 0,
                         0x21525650, 1)
    return header + data


def wav(frames, channels=1, rate=22050):
    out = io.BytesIO()
    with wave.open(out, 'wb') as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b''.join(struct.pack('<h', (i * 1500) % 30000 - 15000) for i in range(frames * channels)))
    return out.getvalue()


def zipped(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)
    return out.getvalue()


def main():
    # Replay container: tag, version, two records (name, count, keyframe times).
    record = s('body') + struct.pack('<i', 2) + struct.pack('<ff', 0.5, 1.0)
    put('replay', 'two', s('RPLY') + b'\x01' + struct.pack('<i', 2) + record + record)
    put('replay', 'count', s('RPLY') + b'\x01' + struct.pack('<i', 3) + record)

    put('zip', 'two', zipped([('a.txt', 'hello'), ('b/c.bin', bytes(range(64)))]))
    put('zip', 'stored', zipped([('x', '')]))

    with open(os.path.join(REPO, 'tests/fixtures/curves/ramp.xml'), 'rb') as f:
        put('curve', 'ramp.xml', f.read())
    put('text_table', 'table.tsv', 'TEXT_ID\tEnglish\tGerman\nHELLO\tHello\tHallo\nBYE\t"Bye"\tTsch\u00fcss\n')

    put('wav', 'mono.wav', wav(64))
    put('wav', 'stereo.wav', wav(32, 2, 44100))
    # Two seconds of stereo silence as a FLAC stream, whose header does not
    # know its length: decoded to a cap, or only its start.
    sox = shutil.which('sox')
    flac = None
    if sox:
        flac = subprocess.run([sox, '-D', '-r', '22050', '-c', '2', '-n', '-b', '16', '-t', 'flac', '-', 'trim', '0',
                               '44100s'], capture_output=True, check=True).stdout
        put('wav', 'stream.flac', flac)

    put('image', 'rgba.png', png(5, 3))
    put('image', 'rgb.png', png(4, 4, False))
    put('image', 'levels.pvr', pvr(4, 4, 0x12, [bytes(64), bytes(16), bytes(4)]))
    put('image', 'odd.pvr', pvr(3, 5, 0x13, [bytes(30)]))
    cjpeg = shutil.which('cjpeg')
    if cjpeg:
        ppm = b'P6 8 8 255\n' + bytes((i * 7) % 256 for i in range(8 * 8 * 3))
        put('image', 'photo.jpg', subprocess.run([cjpeg], input=ppm, capture_output=True, check=True).stdout)
        # Arithmetic coding, in libjpeg's usual scans: a decoder of its own, whose work the reader counts.
        put('image', 'arithmetic.jpg', subprocess.run([cjpeg, '-arithmetic', '-progressive'], input=ppm,
                                                      capture_output=True, check=True).stdout)

    put('atlas', 'atlas.xml', "<TextureAtlas><pages><page file='page.png'/></pages><info width='4' height='4'/>"
        "<Textures textureBasePath='UI/'><Texture filename='a' x='0' y='0' width='2' height='2' page='0'/>"
        "<Texture filename='b' x='0.5' y='0' width='0.5' height='1' page='0'/></Textures></TextureAtlas>")
    put('flipbook', 'book.flipbook', "<Flipbook texture='page.png' tiling='2 2' defaultDuration='0.1'>"
        "<Frame img='0'/><Frame img='3' duration='0.25'/></Flipbook>")
    put('font', 'font.fnt', '<?xml version="1.0"?><font><info face="F" size="8"/>'
        '<common lineHeight="10" base="8" scaleW="4" scaleH="4" pages="1" drawScale="0.5"/>'
        '<pages><page id="0" file="page.png"/></pages><chars count="2">'
        '<char id="65" x="0" y="0" width="2" height="2" xoffset="0" yoffset="1" xadvance="3" page="0"/>'
        '<char id="8364" x="2" y="2" width="2" height="2" xoffset="0" yoffset="1" xadvance="3" page="0"/>'
        '</chars></font>')
    for name in ('controls.xml', 'kinds.xml', 'placement.xml'):
        with open(os.path.join(REPO, 'tests/fixtures/layouts', name), 'rb') as f:
            put('layout', name, f.read())

    entry = s('a.scene') + s('5.car') + s('level digest') + s('car digest') + struct.pack('<i', 45123)
    put('settings', 'v2', b'\x01' + struct.pack('<i', 1) + entry + struct.pack('<i', 0))
    put('settings', 'v1', b'\x00' + struct.pack('<i', 1) + s('a.scene'))
    put('ghost', 'car', s('5.car') + struct.pack('<i', 7))
    put('ghost', 'folder', s('.') + struct.pack('<i', 7))

    put('content_pack', 'pack.zip', zipped([
        ('Scenes/x.scene', '<Scene/>'), ('Cars/x.car', '<Car/>'),
        ('Scripts/x.tsv', 'TEXT_ID\tEnglish\nX\tx\n'),
        ('pack.sql', 'CREATE TABLE IF NOT EXISTS T (A INTEGER); INSERT INTO T VALUES (1);')]))
    put('sound_pack', 'sounds.zip', zipped([('honk0.wav', wav(16)), ('other.txt', 'x')]))
    if flac:
        put('sound_pack', 'recordings.zip', zipped([('custom_hit0.wav', wav(16)), ('custom_win0.wav', flac)]))

    # Readers of the player's files and of levels, packs and downloads.
    body = ('<SoftBody massPerPoint="1" shapeMatching="true" shapeK="50"><Pressure amount="5"/>'
            '<Points><Point x="0" y="0"/><Point x="0" y="1"/><Point x="1" y="1"/><Point x="1" y="0"/></Points>'
            '<Springs><Spring pt1="0" pt2="2" k="10" damp="1"/></Springs>'
            '<Polygons><Poly pt0="0" pt1="1" pt2="2"/></Polygons></SoftBody>')
    put('softbody', 'square.xml', b'\x00' + body.encode())
    put('softbody', 'empty.xml', b'\x00<SoftBody localShapeMatching="true"><Pressure amount="1"/></SoftBody>')
    put('softbody', 'binary', b'\x01' + struct.pack('<f', 1.0) + bytes(40))
    with open(os.path.join(REPO, 'content/cars/8.car'), 'rb') as f:
        put('car_file', '8.car', f.read())
    put('car_file', 'fine.car', '<Car><Shape1><Point x="-1" y="0"/><Point x="0" y="1"/><Point x="1" y="0"/></Shape1>'
        '<Shape2><Point x="-1" y="0"/><Point x="0" y="1"/><Point x="1" y="0"/></Shape2>'
        '<Tire Segments="180"/><Tire Segments="181"/></Car>')

    flag = struct.pack('<I', 2) + struct.pack('<f', 0.0) + b'\x00' + struct.pack('<f', 1.5) + b'\x01'
    camera = struct.pack('<I', 1) + struct.pack('<5f', 0.0, -18.0, -12.0, 18.0, 12.0)
    rope = (struct.pack('<II', 1, 7) + struct.pack('<f', 0.0) +
            b''.join(struct.pack('<ff', i * 0.5, 0.0) for i in range(7)) + b'\x01')
    body_record = struct.pack('<II', 1, 5) + struct.pack('<ff', 1.0, 1.0) + b'\xff' + bytes(16) + b'\xff'
    put('keyframe_replays', 'flag', b'\x00' + flag)
    put('keyframe_replays', 'camera', b'\x01' + camera)
    put('keyframe_replays', 'rope', b'\x02' + rope)
    put('keyframe_replays', 'container', b'\x03' + s('RPLY') + b'\x01' + struct.pack('<i', 4) + flag + camera +
        rope + body_record)

    header = struct.pack('<I', 22) + b'serialization::archive' + struct.pack('<H', 7) + bytes([4, 4, 4, 8]) + \
        struct.pack('<i', 1)
    info = header + s('8.car') + s('car_classic.jpg') + b'\x01'
    replay = header + s('RPLY') + b'\x01' + struct.pack('<i', 0)
    put('local_ghost', 'legacy', b'\x00' + struct.pack('<H', len(info)) + info + struct.pack('<H', 0) + replay)
    manifest = header + struct.pack('<i', 2)
    for ext, data in (('.carreplay', replay), ('.carinfo', info)):
        manifest += s(ext) + struct.pack('<II', len(data), zlib.crc32(data) & 0xFFFFFFFF)
    put('local_ghost', 'set', b'\x00' + struct.pack('<H', len(info)) + info + struct.pack('<H', len(manifest)) +
        manifest + replay)
    # The same files under a damaged manifest, read as the level reads its best-time ghost.
    put('local_ghost', 'refused', b'\x02' + struct.pack('<H', len(info)) + info + struct.pack('<H', 7) + b'damaged' +
        replay)
    put('local_ghost', 'metadata', b'\x01' + header + s('OBAKEDEETA') + b'\x01' + struct.pack('<i', 41000) +
        s('8.car'))

    put('user_files', 'defaults', b'\x00<?xml version="1.0"?><plist version="1.0"><dict><key>force_fresh_load</key>'
        b'<true/><key>app_version_number</key><string>1.0 (1)</string></dict></plist>')
    put('user_files', 'script', b'\x01# a run\n2 touch-down 0 10 20\n3 touch-up 0 10 20\n4 tilt 0 -1 0\n5 quit\n')
    put('user_files', 'conf', b'\x02# keys\napi_key = abc\napi_secret = "a b\\n"\n')
    put('user_files', 'settings', b'\x03' + header + s('ZQSETTEI') + b'\x02' + s('8.car') + s('car_classic.jpg') +
        b'\x01\x00' + s('brush.png') + bytes(4) + struct.pack('<f', 0.5))

    put('user_files', 'link', b'\x05plonko3://getlevel?file=levels.example/pack/a.zip&name=A%20b')
    levels = os.path.join(REPO, 'content/scenes/levels')
    first = sorted(n for n in os.listdir(levels) if n.endswith('.scene'))[0]
    with open(os.path.join(levels, first), 'rb') as f:
        put('scene', 'first.scene', f.read())
    put('music_stream', 'loop.wav', wav(2048))

    # Control layouts: the screen size picked by the first byte, then the entries.
    put('control_layout', 'three', b'\x01' + struct.pack('<i', 3) + b''.join(
        struct.pack('<iff', i, x, y) for i, x, y in ((0, 60.0, 580.0), (4, -500.0, -500.0), (6, 480.0, 320.0))))
    put('control_layout', 'empty', b'\x00' + struct.pack('<i', 0))

    # Suspend files: sealed (first byte odd) with the selections and a stack
    # of screens, each block a number and a string.
    fields = header + s('ZQFUKUSEI') + b'\x02' + s('desert.lvl') + s('DESERT') + struct.pack('<ii', 1, 2) + \
        s('pack1') + s('Pack One') + struct.pack('<6f', 1.5, -2.0, 3.0, 4.0, 5.0, 6.0) + bytes([10, 20, 30])
    stack = struct.pack('<i', 3) + struct.pack('<3i', 0, 1, 3) + b''.join(
        struct.pack('<i', v) + s(t) for v, t in ((1, 'menu'), (2, 'levels'), (3, 'game')))
    put('suspend_file', 'stack', b'\x01' + fields + b'\x00\x01' + stack)
    put('suspend_file', 'replay', b'\x01' + fields + b'\x01' + s('best.rpl') + b'\x00' + stack)
    put('suspend_file', 'unsealed', b'\x00' + fields + b'\x00\x01' + stack + bytes(4))

    # An empty file, a database-looking header and the seed itself (when built).
    put('progress_database', 'empty', b'')
    put('progress_database', 'header', b'SQLite format 3\x00' + bytes(84))
    seed = os.path.join(REPO, 'build', 'dev', 'bundle', 'Content', 'Data', 'Zq3.db')
    if os.path.exists(seed):
        with open(seed, 'rb') as f:
            put('progress_database', 'seed.db', f.read())

    answer = {'status': {'code': 1, 'reason': 'OK'}, 'authenticated': 'Ann', 'authenticated_id': '42',
              'content': [{'rank': 1, 'time': 45123, 'name': 'Ann', 'friend': True, 'ghost': b'\x00\x01'}],
              'data': ['news one', 'news two'], 'real': 1.5}
    put('backend_answer', 'answer.xml', plistlib.dumps(answer, fmt=plistlib.FMT_XML))
    put('backend_answer', 'answer.bin', plistlib.dumps(answer, fmt=plistlib.FMT_BINARY))
    put('backend_answer', 'text_code.xml', plistlib.dumps({'status': {'code': '1'}, 'content': ''}))

    helper_reports()


def helper_reports():
    # The desktop helper's reports: a count of turns, the turns (what the
    # pages, the store and the chooser do when called), then report lines.
    def reports(name, turns, lines):
        put('helper_reports', name, bytes([len(turns)]) + bytes(turns) + ''.join(l + '\n' for l in lines).encode())
    ask = 'decide\tfull\t1\tnavigation\thttps://a.example/next\thttps://a.example/\tdirect\tasked'
    reports('page', [0, 1], ['ready', ask, 'started\tfull', 'finished\tfull', 'failed\tfull\tno route'])
    reports('close', [2, 3, 4], ['ready', ask, 'decide\tfull\t2\tnew-window\thttps://n.example/\t\tdirect\tunasked',
                                 'decide\tfull\t3\tdocument\thttps://d.example/\thttps://a.example/\tdirect\tasked',
                                 'decide\tsimple\t1\tframe\tfile:///x.html\tfile:///y.html', 'closed\tsimple', ask])
    reports('let-go', [5, 6, 0], ['ready', ask, 'started\tfull', 'closed\tfull', ask, 'closed\tsimple'])
    reports('helper-ends', [7, 8, 9, 4], ['ready', ask, 'started\tsimple', ask, 'unavailable\tno display'])
    reports('answers', [10, 1, 5, 0], ['found-cookie\t1\tvalue', 'found-cookie\t2', 'picked\t1\t/tmp/a.png\t0\t0\t1000000\t1000000',
                                       'cancelled\t1', 'pick-failed\t1\tbusy', ask, 'closed\tfull'])
    reports('short', [0], ['decide\tfull', 'decide\tfull\t2', 'decide', 'found-cookie', 'picked\t1', ask,
                           'refused\tfull\tplonko3://dismiss\thttps://a.example/', 'refused\tfull'])


if __name__ == '__main__':
    sys.exit(main())
