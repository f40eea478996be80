#!/usr/bin/python3
# The UNO side of kwoffice: connects to the user's headless LibreOffice (starting it with its own profile when no
# one answers on the pipe) and serves one request a line from standard input, answering one line each:
#   convert <input> <output>   ->  ok 1 | error <text>
#   emf <input> <folder>       ->  ok <pages> | error <text>
#   quit
# Arguments are tab separated; paths are Linux paths.
import fcntl
import os
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue

FILTERS = {
    "pdf": None,  # by document kind below
    "docx": "MS Word 2007 XML",
    "xlsx": "Calc MS Excel 2007 XML",
    "odt": "writer8",
    "ods": "calc8",
    "emf": None,
    "wmf": None,
    "png": None,
}


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(pipe):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)


def start_office(pipe, profile):
    try:
        return connect(pipe), None
    except Exception:
        pass
    os.makedirs(profile, mode=0o700, exist_ok=True)
    proc = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--nologo", "--norestore", "--nodefault", "--nolockcheck",
         "-env:UserInstallation=" + uno.systemPathToFileUrl(profile), "--accept=pipe,name=%s;urp;" % pipe],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            # Another helper of this user may have started it meanwhile.
            try:
                return connect(pipe), None
            except Exception:
                raise RuntimeError("LibreOffice ended with %d" % proc.returncode)
        try:
            return connect(pipe), proc
        except Exception:
            time.sleep(0.1)
    proc.kill()
    raise RuntimeError("LibreOffice did not answer on its pipe")


class Users:
    """The helpers using the user's office, counted in its profile under a lock: the last one to leave ends it,
    and nobody connects while it ends."""

    def __init__(self, pipe):
        # Beside the office's own pipe, one count per user and pipe whatever profile folder a helper was given; a
        # link there is refused.
        fd = os.open("/tmp/%s.users" % pipe, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW, 0o600)
        if os.fstat(fd).st_uid != os.getuid():
            os.close(fd)
            raise RuntimeError("the office's user count belongs to someone else")
        self.file = os.fdopen(fd, "r+")

    def __enter__(self):
        fcntl.flock(self.file, fcntl.LOCK_EX)
        return self

    def __exit__(self, *args):
        fcntl.flock(self.file, fcntl.LOCK_UN)

    def add(self, delta):
        self.file.seek(0)
        text = self.file.read().strip()
        n = max(0, (int(text) if text.isdigit() else 0) + delta)
        self.file.seek(0)
        self.file.truncate()
        self.file.write(str(n))
        self.file.flush()
        return n


class Office:
    def __init__(self, pipe, profile):
        self.pipe = pipe
        self.users = Users(pipe)
        with self.users:
            self.ctx, self.proc = start_office(pipe, profile)
            self.users.add(1)
        self.smgr = self.ctx.ServiceManager
        self.desktop = self.smgr.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)

    def load(self, path, filter_name=None):
        props = [prop("Hidden", True), prop("ReadOnly", True)]
        if filter_name:
            props.append(prop("FilterName", filter_name))
        doc = self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(path)), "_blank", 0,
                                                tuple(props))
        if doc is None:
            raise RuntimeError("cannot load " + path)
        return doc

    @staticmethod
    def pdf_filter(doc):
        if doc.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
            return "calc_pdf_Export"
        if doc.supportsService("com.sun.star.presentation.PresentationDocument"):
            return "impress_pdf_Export"
        if doc.supportsService("com.sun.star.drawing.DrawingDocument"):
            return "draw_pdf_Export"
        return "writer_pdf_Export"

    def convert(self, src, dst):
        ext = os.path.splitext(dst)[1].lstrip(".").lower()
        doc = self.load(src)
        try:
            if ext == "pdf":
                name = self.pdf_filter(doc)
            elif ext in ("emf", "wmf", "png"):
                name = {"emf": "draw_emf_Export", "wmf": "draw_wmf_Export", "png": "draw_png_Export"}[ext]
            else:
                name = FILTERS.get(ext)
            if not name:
                raise RuntimeError("no export filter for ." + ext)
            doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(dst)), (prop("FilterName", name),))
        finally:
            doc.close(True)
        return 1

    def emf_pages(self, src, folder):
        os.makedirs(folder, mode=0o700, exist_ok=True)
        pdf = src
        made = None
        if not src.lower().endswith(".pdf"):
            made = os.path.join(folder, "laid-out.pdf")
            doc = self.load(src)
            try:
                doc.storeToURL(uno.systemPathToFileUrl(made), (prop("FilterName", self.pdf_filter(doc)),))
            finally:
                doc.close(True)
            pdf = made
        draw = self.load(pdf, "draw_pdf_import")
        try:
            pages = draw.getDrawPages()
            count = pages.getCount()
            for i in range(count):
                exporter = self.smgr.createInstanceWithContext("com.sun.star.drawing.GraphicExportFilter", self.ctx)
                exporter.setSourceDocument(pages.getByIndex(i))
                url = uno.systemPathToFileUrl(os.path.join(folder, "page%d.emf" % (i + 1)))
                exporter.filter((prop("URL", url), prop("MediaType", "image/x-emf")))
        finally:
            draw.close(True)
            if made:
                os.unlink(made)
        return count

    def close(self):
        with self.users:
            if self.users.add(-1) > 0:
                return
            try:
                self.desktop.terminate()
            except Exception:
                pass
            if self.proc is not None:
                try:
                    self.proc.wait(timeout=60)
                except Exception:
                    self.proc.kill()
            # Started by a helper gone before: wait until its pipe no longer answers.
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                try:
                    connect(self.pipe)
                except Exception:
                    break
                time.sleep(0.1)


def main():
    pipe, profile = sys.argv[1], sys.argv[2]
    office = None
    for line in sys.stdin:
        parts = line.rstrip("\n").split("\t")
        if not parts or parts[0] == "quit":
            break
        answer = "error unknown request"
        # The user's office may end under a connection (another helper that started it quits), which shows as any
        # error of the request: it is tried once more on a fresh connection, or an office of its own.
        for attempt in range(2):
            try:
                if office is None:
                    office = Office(pipe, profile)
                if parts[0] == "convert" and len(parts) == 3:
                    result = office.convert(parts[1], parts[2])
                elif parts[0] == "emf" and len(parts) == 3:
                    result = office.emf_pages(parts[1], parts[2])
                else:
                    raise RuntimeError("unknown request")
                answer = "ok %d" % result
                break
            except Exception as e:
                answer = "error " + str(e).replace("\n", " ")
                if attempt == 0:
                    if office is not None:
                        try:
                            office.close()
                        except Exception:
                            pass
                    office = None
                    continue
                break
        sys.stdout.write(answer + "\n")
        sys.stdout.flush()
    if office is not None:
        office.close()


if __name__ == "__main__":
    main()
