#pragma once
// How the credits open their links. The game hands them to the platform's browser launcher; tests put a
// recorder in its place, so that no browser starts while they run.
#include <functional>
#include <string>

namespace menu_main {

// Opens a web page in a new browser window (SDL_OpenURL, which runs xdg-open on Linux). Read at every
// click, so replacing it takes effect at once, also in a tree already built.
extern std::function<void(const std::string& url)> open_url;

// The project's home page, which the credits' heading opens: the build's GULL_HOME_PAGE, or while
// there is none, the README that comes with the game, as a file link.
std::string home_page();

} // namespace menu_main
