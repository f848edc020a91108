#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace race_app {

/// The balance report as a page a designer opens in a browser: one file,
/// no outside assets. Its script draws the plots (difficulty across levels;
/// where knock-backs happen along each course) as SVG from the summaries
/// embedded in the page, and sets every text as text, never as markup.
[[nodiscard]] std::string balancePage(const nlohmann::ordered_json& head,
                                      const std::vector<nlohmann::ordered_json>& summaries);

/// JSON text that can stand inside a <script> element: '<', '>' and '&'
/// (which only occur inside strings) written as \u escapes, so no text of
/// the data can close the element; bad UTF-8 replaced.
[[nodiscard]] std::string scriptSafeJson(const nlohmann::ordered_json& value);

}  // namespace race_app
