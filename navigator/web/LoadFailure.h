#pragma once
// Why a page could not be loaded, in the few kinds a person can act on.

namespace vlm::web {

enum class LoadFailure {
    NameNotFound,  // the site's name is unknown (or no network to ask)
    Refused,       // the site is there but takes no connection
    TimedOut,      // no answer in time
    NoNetwork,     // the network or the site cannot be reached
    Insecure,      // the secure connection could not be made or trusted
    NoFile,        // a file of this computer that is not there
    Unsupported,   // an address of a kind the navigator cannot open
    Other,
};

}  // namespace vlm::web
