// The .qdx file of a document: writing it through a temporary file, and reading it into temp page files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KwPlatformFiles.h"
#include "KwPlatformFilesExtra.h"
#include "KwPlatformProcess.h"
#include "engine/QDXAnnotationPage.h"
#include "engine/QDXDocument.h"
#include "engine/QDXDocumentHeader.h"
#include "engine/QDXFileArchive.h"
#include "engine/QDXPage.h"
#include "engine/QDXShareObject.h"
#include "util/QDXTempPath.h"
#include "util/QDXTrace.h"

namespace {
// Copies aLength bytes from aFrom (at its position) to aTo; false when fewer came or went.
bool CopyBytes(CQDXArchive& aFrom, CQDXArchive& aTo, DWORD aLength)
{
    // Works through a 64 KiB buffer, so a large record never has to fit in memory: 150000 bytes go
    // as 65536, 65536 and 18928. Both archives move on by what was copied. A false return leaves
    // the part already written in aTo, so the caller has to discard that file.
    std::vector<BYTE> chunk(64 * 1024);
    while (aLength != 0) {
        DWORD n = aLength < chunk.size() ? aLength : DWORD(chunk.size());
        if (aFrom.Read(chunk.data(), n) != n || aTo.Write(chunk.data(), n) != n)
            return false;
        aLength -= n;
    }
    return true;
}

// The dot is searched for after the last separator, so a dot in a folder name is not taken for an
// extension. "C:\a.b\talk.v2.qdx" gives "talk.v2" and ".qdx"; a name without a dot gives an empty
// extension.
void SplitName(const char* aPath, std::string& aName, std::string& aExtension)
{
    std::string path(aPath);
    size_t sep = path.find_last_of("\\/");
    std::string file = sep == std::string::npos ? path : path.substr(sep + 1);
    size_t dot = file.rfind('.');
    aName = dot == std::string::npos ? file : file.substr(0, dot);
    aExtension = dot == std::string::npos ? std::string() : file.substr(dot);
}
} // namespace

// Copies the page from its temp file, not from its objects in memory, so changes that were not yet
// written to that file do not reach aOut.
bool CQDXDocument::SaveRecordToQDX(CQDXPage* aPage, CQDXArchive& aOut)
{
    CQDXFileArchive file;
    if (aPage == nullptr || !file.OpenFile(aPage->m_szTempPath, OPEN_EXISTING)) {
        QDXTrace("CQDXDocument::SaveRecordToQDX(). LoadAllData - Create temporary file error!");
        return false;
    }
    QDXObjectHead head{};
    file.ReadObjectHead(&head);
    // The temp file starts with the record's own head. A length below the 9 bytes of a head, or
    // beyond the file, means the file does not hold a whole record; it is refused before anything
    // goes to aOut.
    if (head.length < 9 || head.length > file.GetLength()) {
        QDXTrace("CQDXDocument::SaveRecordToQDX(). LoadAllData - Create temporary file error!");
        return false;
    }
    // Reading the head moved the position; the copy has to start at 0 again because the head is
    // part of the record.
    file.Seek(0, 0);
    return CopyBytes(file, aOut, head.length);
}

// Writes the document header, share objects, pages, annotation pages and an end record, in that
// order. The pages come out of their temp files, so those must still exist at the time of saving.
bool CQDXDocument::FileSaveAs(const char* aPath)
{
    if (aPath == nullptr || aPath[0] == 0)
        return false;
    // Everything goes into a new file beside the target first; the target is replaced only by a whole file, so a
    // failed or cut save leaves the old one as it was.
    char temp[300];
    // Process id and counter keep two saves to one target from using the same name, and CREATE_NEW
    // refuses a name that exists. Staying in the target's folder also keeps the file on the same
    // volume, which MoveFileExA needs here because it is not allowed to copy.
    std::snprintf(temp, sizeof(temp), "%s.%lu.%lu.tmp", aPath, static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long>(QDXNextTempCounter()));
    CQDXFileArchive file;
    if (!file.OpenFile(temp, CREATE_NEW)) {
        QDXTrace("CQDXDocument::FileSaveAs(). Open/Create File Error");
        return false;
    }
    bool ok = true;
    // Must be set before the header is serialized, since the count is written as part of its
    // block.
    m_pHeader->m_dwPageCount = DWORD(GetPageCount());
    // The head is written twice. The block length is only measured by SerializeToArchive, so this
    // first head reserves the 9 bytes; afterwards the head is rewritten at 0 with the final length
    // (9 + 96 = 105) and the position goes back to the end of the block for the next record.
    QDXObjectHead head{kQDXRecordHeader, DWORD(9 + m_pHeader->m_wBlockLength), 0};
    file.WriteObjectHead(&head);
    m_pHeader->SerializeToArchive(file);
    head.length = 9 + m_pHeader->m_wBlockLength;
    m_pHeaderRecord->m_head = head;
    DWORD end = file.GetPosition();
    file.Seek(0, 0);
    file.WriteObjectHead(&head);
    file.Seek(0, LONG(end));
    QDXTrace("CQDXDocument::FileSaveAs(). DocHeader End Pos: 0x%x", unsigned(file.GetPosition()));
    QDXTrace("CQDXDocument::FileSaveAs(). share objects count : %d", int(m_shareObjects.size()));
    // The call stands before "&& ok" so that later share objects are still written after one has
    // failed; the failure stays in ok.
    for (CQDXShareObject* share : m_shareObjects)
        ok = share->SerializeToArchive(file) && ok;
    QDXTrace("CQDXDocument::FileSaveAs(). ShareObjects End Pos: 0x%x", unsigned(file.GetPosition()));
    for (CQDXRecord* record : m_records) {
        // m_records mixes pages and annotation pages. This pass takes the pages and the next one
        // the annotation pages, so in the file all pages come first.
        if (record->GetKind() != kQDXRecordPage)
            continue;
        // A page that cannot be copied fails the save: a file without it would say it holds it.
        if (!SaveRecordToQDX(static_cast<CQDXPage*>(record), file)) {
            ok = false;
            break;
        }
    }
    QDXTrace("CQDXDocument::FileSaveAs(). Pages End Pos: 0x%x", unsigned(file.GetPosition()));
    for (CQDXRecord* record : m_records) {
        // Annotation pages without objects are left out of the file. Testing ok first stops
        // further writing once something has failed.
        if (ok && record->GetKind() == kQDXRecordAnnotation &&
            static_cast<CQDXAnnotationPage*>(record)->GetObjectCount() != 0)
            ok = record->SerializeToArchive(file) && ok;
    }
    QDXTrace("CQDXDocument::FileSaveAs(). Annotation End Pos: 0x%x", unsigned(file.GetPosition()));
    // The end record is a bare head, hence length 9. LoadQDX stops reading when it meets this
    // kind.
    QDXObjectHead endHead{kQDXRecordEnd, 9, 0};
    file.WriteObjectHead(&endHead);
    // Flush also reports a short write made earlier on this archive, which covers the heads whose
    // results were not looked at above.
    ok = ok && file.Flush();
    // The archive opens its file without sharing, so it has to be closed before the file can be
    // moved or deleted.
    file.CloseFile();
    if (ok && !MoveFileExA(temp, aPath, MOVEFILE_REPLACE_EXISTING)) {
        QDXTrace("CQDXDocument::FileSaveAs(). Open/Create File Error");
        ok = false;
    }
    if (!ok)
        DeleteFileA(temp);
    return ok;
}

// Walks the file record by record, using only the length in each head to find the next one. Path
// and records are replaced before the file is opened, so after a false return the document has the
// new path and whatever records were read up to the error.
bool CQDXDocument::LoadQDX(const char* aPath)
{
    char prefix[260];
    if (aPath == nullptr || !QDXGetTempPath(prefix, 2))
        return false;
    std::string name;
    std::string extension;
    SplitName(aPath, name, extension);
    SetPath(aPath);
    if (!m_records.empty())
        DeleteRecords();
    CQDXFileArchive file;
    if (!file.OpenFile(aPath, OPEN_EXISTING)) {
        QDXTrace("CQDXDocument::LoadQDX(). Open File Error!");
        return false;
    }
    QDXPptZlibUtil::CreateQDXTempPath(2);
    DWORD length = file.GetLength();
    DWORD position = 0;
    // Each turn seeks to the record's own start, so it does not matter how far the previous reader
    // got. With a header record of 105 bytes at 0, the next head is read at 105. An empty file
    // skips the loop and loads as a document without records.
    while (position < length) {
        file.Seek(0, LONG(position));
        if (length - position < 9) {
            QDXTrace("CQDXDocument::LoadQDX(). data error at 0x%x", unsigned(position));
            return false;
        }
        QDXObjectHead head{};
        file.ReadObjectHead(&head);
        // A record shorter than its head or longer than the file is damage: no endless loop, no over-read.
        if (head.length < 9 || head.length > length - position) {
            QDXTrace("CQDXDocument::LoadQDX(). data error at 0x%x", unsigned(position));
            return false;
        }
        // Cannot wrap: the check above keeps head.length within length - position, so next is at
        // most length.
        DWORD next = position + head.length;
        bool end = false;
        switch (head.kind) {
        case kQDXRecordHeader: {
            m_pHeaderRecord->m_head = head;
            m_pHeaderRecord->m_dwFilePosition = position;
            QDXFormatPath(m_pHeaderRecord->m_szTempPath, 260, "%s%s%s.header", prefix, name.c_str(), extension.c_str());
            CQDXFileArchive* in = &file;
            // Read into a new object and swapped in only after success, so a damaged header leaves
            // the present m_pHeader in place.
            CQDXDocumentHeader* header = new CQDXDocumentHeader(this);
            if (!header->SerializeFromArchive(*in)) {
                delete header;
                QDXTrace("CQDXDocument::LoadQDX(). data error at 0x%x", unsigned(position));
                return false;
            }
            delete m_pHeader;
            m_pHeader = header;
            break;
        }
        case kQDXRecordEnd:
            m_pEndRecord->m_head = head;
            m_pEndRecord->m_dwFilePosition = position;
            QDXFormatPath(m_pEndRecord->m_szTempPath, 260, "%s%s%s.end", prefix, name.c_str(), extension.c_str());
            end = true;
            break;
        case kQDXRecordShare: {
            QDXTrace("CQDXDocument::LoadQDX(). ShareObject Start Pos: 0x%x", unsigned(position));
            CQDXShareObject* share = new CQDXShareObject(this);
            share->SetHead(head);
            share->m_dwFilePosition = position;
            // The archive stands just behind the head here, and the head was handed over with
            // SetHead.
            share->SerializeFromArchive(file);
            // AddRecord takes ownership when it returns true. A refused record is deleted here and
            // loading goes on with the next one.
            if (!AddRecord(share))
                delete share;
            QDXTrace("CQDXDocument::LoadQDX(). ShareObject End Pos: 0x%x", unsigned(file.GetPosition()));
            break;
        }
        case kQDXRecordPage: {
            CQDXPage* page = new CQDXPage(this);
            page->SetHead(head);
            page->m_dwFilePosition = position;
            CQDXPageHeader* header = new CQDXPageHeader;
            // Only the page header is parsed now; the body is copied as bytes further down. The
            // whole record, head included, counts against the document's limit, and nothing is
            // reserved when the header cannot be read.
            if (!header->SerializeFromArchive(file) || !ReservePageBytes(head.length)) {
                delete header;
                delete page;
                QDXTrace("CQDXDocument::LoadQDX(). data error at 0x%x", unsigned(position));
                return false;
            }
            char temp[260];
            // The counter keeps names apart even when two records carry the same page number: page
            // 3 of talk.qdx may become "talk.qdx_3_17.page" behind the prefix.
            if (!QDXFormatPath(temp, sizeof(temp), "%s%s%s_%d_%lu.page", prefix, name.c_str(), extension.c_str(),
                               int(header->m_wPageNo), static_cast<unsigned long>(QDXNextTempCounter()))) {
                delete header;
                delete page;
                QDXTrace("CQDXDocument::LoadQDX(). LoadAllData - Create temporary file error!");
                return false;
            }
            page->SetTempPath(temp);
            QDXTrace("CQDXDocument::LoadQDX().PAGENO:%ld.", long(header->m_wPageNo));
            // From here on the page owns its header, so the paths below no longer delete the
            // header by itself.
            page->SetPageHeader(header);
            // Once added, the page belongs to the document, and the error returns below must not
            // delete it. The break in the refused case leaves the switch, so the next record is
            // still read.
            if (!AddRecord(page)) {
                delete page;
                break;
            }
            CQDXFileArchive out;
            if (!out.OpenFile(temp, CREATE_NEW)) {
                QDXTrace("CQDXDocument::LoadQDX(). LoadAllData - Create temporary file error!");
                return false;
            }
            page->SetTempCreated();
            // Back to the start of the record: the temp file must hold it with its head, because
            // SaveRecordToQDX reads the head at offset 0 and copies head.length bytes from there.
            file.Seek(0, LONG(position));
            if (!CopyBytes(file, out, head.length)) {
                QDXTrace("CQDXDocument::LoadQDX(). LoadAllData - Create temporary file error!");
                return false;
            }
            page->m_bOnLocalFile = 1;
            break;
        }
        case kQDXRecordAnnotation: {
            CQDXAnnotationPage* annotation =
                static_cast<CQDXAnnotationPage*>(FindPageRecord(int(head.id), kQDXRecordAnnotation));
            // A second record with the same id is read into the annotation page already in the
            // list. Only an object made here may be deleted when AddRecord refuses it.
            bool added = annotation == nullptr;
            if (added)
                annotation = new CQDXAnnotationPage(this);
            annotation->SetHead(head);
            annotation->m_dwFilePosition = position;
            // Unlike the share object, the annotation page gets the archive at the start of its
            // record, head included.
            file.Seek(0, LONG(position));
            annotation->SerializeFromArchive(file);
            if (added && !AddRecord(annotation))
                delete annotation;
            break;
        }
        default:
            // Unknown kinds are skipped by their length and do not fail the load.
            break;
        }
        if (end)
            break;
        position = next;
    }
    // Reached at the end record, with whatever follows it ignored, or when the records fill the
    // file exactly. A missing end record is therefore not an error.
    return true;
}
