// The play list's files: M3U load and save, and playing an entry.

#include <algorithm>
#include <cctype>
#include <climits>
#include <random>
#include "navigator/library/CountedField.h"
#include "navigator/library/M3u.h"
#include "navigator/library/PageForm.h"
#include "navigator/library/Paging.h"
#include "navigator/library/PlayList.h"
#include "navigator/library/PlayListDetail.h"
#include "navigator/library/TransferDocument.h"
#include "platform/text/Text.h"

namespace vlm::library {

using namespace playlist_detail;

// ---- Files -------------------------------------------------------------------------------------------

std::string PlayList::delphi_PLLoadPlaylist(std::string_view pFilename, bool pAppend) {
    ctx_.dm.SelectTableSet(false);
    ctx_.dm.RecountIdents();
    const std::string fileName(text::trim(pFilename));
    if (fileName.empty()) return "001";
    std::string bytes;
    try {
        bytes = ctx_.files.readFile(fileName);
    } catch (const std::exception&) {
        return "002";
    }
    const std::vector<std::string> lines = readM3u(bytes);
    if (lines.empty()) return "0";

    std::unique_ptr<ProgressView> view = progress_ ? progress_() : nullptr;
    if (view) view->SetMaximum(static_cast<int>(lines.size()));
    if (!pAppend) {
        list().emptyTable();
        save();
    }
    Table& media = ctx_.dm.cdmediabib();
    NextKeys keys = nextKeys();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string name = m3uEntryName(lines[i], fileName, ctx_.files.drives());
        if (view) {
            view->ShowText(name + " (" + std::to_string(i + 1) + ")");
            view->SetPosition(static_cast<int>(i) + 1);
            view->ProcessMessages();
        }
        if (name.empty()) continue;
        try {
            // Only files that are there are scanned: handed over, an address or a missing file named
            // "….mp3" would become a library record of nothing.
            if (addFile_ && name.find("://") == std::string::npos && ctx_.files.fileExists(name))
                addFile_(name);
        } catch (const std::exception& e) {
            // A file the scanner cannot read is left out; the rest of the list still loads.
            ctx_.log(std::string("PlayList.PLLoadPlaylist.EXCEPTION : ") + e.what());
        }
        MediaView keep(media);
        // Video and picture names are stored with their apostrophes as middle dots.
        bool found = ctx_.dm.FindFile(name);
        if (!found && name.find('\'') != std::string::npos) found = ctx_.dm.FindFile(storedForm(name));
        if (found) copyMediaRecord(keys);
    }
    save();  // the loaded list is what a restart shows
    if (view) view->Close();
    return "0";
}

std::string PlayList::delphi_PLSavePlaylist(std::string_view pFilename) {
    const std::string fileName(text::trim(pFilename));
    if (fileName.empty()) return "001";
    Table& t = list();
    std::vector<std::string> lines;
    const std::string index = t.indexName(), filter = t.filter();
    const bool filtered = t.filtered();
    t.setFiltered(false);
    t.setIndexName(kPositionOrder);
    for (t.first(); !t.eof(); t.next()) lines.push_back(t.asString("MediaFileName"));
    t.setIndexName(index);
    t.setFilter(filter);
    t.setFiltered(filtered);
    try {
        ctx_.files.writeFileAtomically(fileName, writeM3u(lines));
    } catch (const std::exception& e) {
        ctx_.log(std::string("PlayList.PLSavePlaylist.EXCEPTION : ") + e.what());
        return "003";
    }
    return "0";
}

void PlayList::delphi_MBPlayMedia(int pident) {
    try {
        Table& media = ctx_.dm.cdmediabib();
        MediaView keep(media);
        media.setFiltered(false);
        media.setIndexName("ixmediabibident");
        if (media.locate("Ident", pident)) {
            media.edit();
            media.setField("MediaPlayCounter", media.asInteger("MediaPlayCounter") + 1);
            media.post();
            media.save();
        }
    } catch (const std::exception& e) {
        ctx_.log(std::string("PlayList.MBPlayMedia.EXCEPTION : ") + e.what());
    }
    if (playback_) playback_(pident);
}

}  // namespace vlm::library
