/*
 * Turns a LevelDrawing into one SVG page that shows the course from above and in profile, with a
 * list of its events and a legend. levelSvg first works out the whole layout from top to bottom,
 * because the page's height stands in the opening tag, and then calls the draw functions in paint
 * order. TopView and ProfileView hold the two projections from world metres to page pixels, and
 * every element is appended to a single Svg buffer, so what is drawn later covers what was drawn
 * earlier. Places on the course come either in metres or as a fraction from 0 to 1, and the
 * helpers convert between the two.
 */
#include "apps/sim/SvgWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "apps/sim/LevelDrawing.h"
#include "race/RaceLevelCheckParts.h"

namespace race_app {

namespace {

// --- the page's layout (pixels) ------------------------------------------------------------

/// A metre of course takes this many pixels across the page, so that the
/// lanes of a 12 m track stand apart; the page is at least and at most so wide.
constexpr double kPixelsPerMetre = 6.0;
constexpr double kLeastWidth = 1400.0;
constexpr double kMostWidth = 8000.0;
// Both views start kMargin + kLabelRoom from the left edge and leave as much on the right, so 2 *
// (48 + 70) = 236 pixels of the page's width are not drawing.
constexpr double kMargin = 48.0;
// Holds the title at y 30 and the summary line at y 50; the first view begins 20 pixels below it.
constexpr double kTitleHeight = 64.0;
/// The view from above is at most this tall; the course is scaled to fit.
constexpr double kMostTopHeight = 1000.0;
/// At most this many pixels a metre, so that a short course is not blown up.
constexpr double kMostScale = 14.0;
/// Room beside the drawings for labels.
constexpr double kLabelRoom = 70.0;
/// The profile: heights are drawn this many times taller than lengths, so
/// that a ramp of a few metres reads.
constexpr double kHeightScale = 3.0;
// In pixels: the least height of the profile's box, however flat the course is.
constexpr double kProfileMinHeight = 120.0;
// A fixed allowance, not measured from the entries. On the narrowest page the entries of
// drawLegend take two rows and the zones a third, 20 pixels apart; more rows than that need a
// larger value here.
constexpr double kLegendHeight = 90.0;

// The draw functions name these classes in the attributes they pass to Svg::text, so a class
// renamed here must be renamed there too. Text without a class gets the 12 px default. The rule
// for .event.hit asks for both classes and so wins over .event for events that knock back.
const char* const kStyle =
    "text{font-family:sans-serif;font-size:12px;fill:#222}"
    ".title{font-size:20px;font-weight:bold}.sub{font-size:13px;fill:#555}"
    ".section{font-size:11px;fill:#333}.small{font-size:10px;fill:#444}"
    ".obstacle{font-size:12px;font-weight:bold;fill:#a01010}"
    ".respawn{font-size:12px;font-weight:bold;fill:#0a7a2a}.mark{font-size:10px;font-weight:bold;fill:#fff}"
    ".event{font-size:10px;fill:#5a3a8a}.event.hit{fill:#c01010}.row{font-size:12px}"
    ".heading{font-size:15px;font-weight:bold}";

/// The colour of a zone's stretch of track.
const char* zoneColour(const std::string& zone) {
    // Built once, on the first call. drawLegend has its own list of the same five names, so a new
    // zone must be added in both places.
    static const std::map<std::string, const char*> colours{{"water", "#4a90e2"}, {"crawl", "#e08a2a"},
                                                            {"crouch", "#9a5ad0"}, {"jump", "#3aaa5a"},
                                                            {"slow", "#e0c020"}};
    // A zone that is not in the table is still drawn, in grey.
    const auto it = colours.find(zone);
    return it == colours.end() ? "#999999" : it->second;
}

// Red is the default: whatever is neither water nor a pad gets it. The legend repeats these
// colours as literals, so a change here must be made there too.
const char* obstacleColour(const std::string& what) {
    if (what == "water") return "#2a70c0";
    if (what == "pad") return "#8a5a20";
    return "#d02020";
}

// A coordinate with one decimal. Values that would round to zero are written as plain 0.0, so that
// -0.04 does not come out as "-0.0". SVG wants a dot as the decimal point, which snprintf gives as
// long as the numeric locale has one.
std::string num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::abs(value) < 0.05 ? 0.0 : value);
    return text;
}

// Rounded to whole metres, for labels only: 12.6 reads "13 m". Coordinates go through num instead.
std::string metres(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f m", value);
    return text;
}

// The separator goes in front of a word once something has been written, so {"a", "b"} gives "a,
// b" and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
}

// --- projections ---------------------------------------------------------------------------

struct Point {
    // Page pixels, with y growing downwards as in SVG.
    double x = 0.0;
    double y = 0.0;
};

struct Bounds {
    // The limits start inside out, so that the first add sets all four. Bounds that got no point
    // stay infinite and must not be used for drawing. The caller decides what the axes mean:
    // topView adds (z, x), alongCourse adds (metres, height).
    double minA = std::numeric_limits<double>::infinity();
    double maxA = -std::numeric_limits<double>::infinity();
    double minB = std::numeric_limits<double>::infinity();
    double maxB = -std::numeric_limits<double>::infinity();
    void add(double a, double b) {
        minA = std::min(minA, a);
        maxA = std::max(maxA, a);
        minB = std::min(minB, b);
        maxB = std::max(maxB, b);
    }
};

/// The view from above: world +Z runs to the right and +X down, so a runner
/// heading along the course has its right hand below it, as it would see it.
struct TopView {
    // Pixels per metre, the same on both axes, so that shapes and angles keep their proportions.
    double scale = 1.0;
    // The world position that lands on the top left corner of the drawing, inside the label room.
    double minZ = 0.0;
    double minX = 0.0;
    // The page y where the view's block begins; the drawing itself starts kLabelRoom lower.
    double top = 0.0;
    // The drawing's height in pixels, without the label room above and below it.
    double height = 0.0;

    // With a scale of 6 and minZ at -10, a point at z = 0 lands at x = 48 + 70 + 10 * 6 = 178. The
    // height p.y plays no part.
    [[nodiscard]] Point at(glm::vec3 p) const {
        return {kMargin + kLabelRoom + (p.z - minZ) * scale, top + kLabelRoom + (p.x - minX) * scale};
    }
};

/// The profile: metres along the course to the right, height up.
struct ProfileView {
    // Pixels per metre along the course; heights use this times kHeightScale.
    double scale = 1.0;
    double minY = 0.0;
    double maxY = 0.0;
    double top = 0.0;
    double height = 0.0;

    // The height is subtracted from maxY because page y grows downwards. With a scale of 6 and
    // maxY at 10, a point 8 m high lies (10 - 8) * 6 * 3 = 36 pixels below the top of the box.
    [[nodiscard]] Point at(double metres, double y) const {
        return {kMargin + kLabelRoom + metres * scale, top + kLabelRoom + (maxY - y) * scale * kHeightScale};
    }
    // The page y of the box's lower edge. It is also where minY lands, because profileView fits
    // maxY to the height it settles on.
    [[nodiscard]] double bottom() const { return top + kLabelRoom + height; }
};

/// The page's width: the course's length at kPixelsPerMetre, within bounds.
double pageWidth(const LevelDrawing& d) {
    // A 300 m course gives 1800 + 236 = 2036 pixels. One of 100 m would give 836 and is widened to
    // 1400, and beyond 1294 m the page stays at 8000 and the scale shrinks instead.
    return std::clamp(d.course->length() * kPixelsPerMetre + 2 * (kMargin + kLabelRoom), kLeastWidth, kMostWidth);
}

/// The width the drawings take on a page: all but the margins and the label room.
double drawingWidth(double page) { return page - 2 * (kMargin + kLabelRoom); }

// Collects the extent of everything the view must show, with z as the first axis and x as the
// second, then picks the largest scale that fits it.
TopView topView(const LevelDrawing& d, double page, double top) {
    Bounds b;
    for (const auto& lane : d.lanes)
        for (const glm::vec3& p : lane.points) b.add(p.z, p.x);
    // The course is sampled at 201 places, and half a track width is added on both axes at each,
    // so that the track's edges fit whichever way it heads there.
    for (int i = 0; i <= 200; ++i) {
        const glm::vec3 p = d.course->position(i / 200.0);
        b.add(p.z - 0.5 * d.trackWidth, p.x - 0.5 * d.trackWidth);
        b.add(p.z + 0.5 * d.trackWidth, p.x + 0.5 * d.trackWidth);
    }
    // An obstacle that moves counts with its whole reach, so that its sweep stays inside the view;
    // one without a reach counts with its shapes.
    for (const auto& o : d.obstacles)
        for (const Corners& c : o.reach.empty() ? o.shapes : o.reach)
            for (const glm::vec3& p : c) b.add(p.z, p.x);
    TopView view;
    // At least a metre each way, so that the divisions below cannot meet a span of zero.
    const double spanZ = std::max(b.maxA - b.minA, 1.0);
    const double spanX = std::max(b.maxB - b.minB, 1.0);
    // The tightest of three limits wins. On a page 1400 wide the drawing has 1164 pixels: a course
    // spanning 100 m by 50 m could have 11.64 by its length, 20 by its breadth and 14 by the cap,
    // and gets 11.64.
    view.scale = std::min({drawingWidth(page) / spanZ, kMostTopHeight / spanX, kMostScale});
    view.minZ = b.minA;
    view.minX = b.minB;
    view.top = top;
    view.height = spanX * view.scale;
    return view;
}

// --- SVG pieces ----------------------------------------------------------------------------

class Svg {
public:
    // Appends markup as it stands. Callers must put text that comes from the level through xmlText
    // first.
    void raw(const std::string& text) { out_ += text; }
    // Attributes are written unescaped, here as in the other shape methods. A line of fewer than
    // two points is left out, so callers may pass an empty path.
    void polyline(const std::vector<Point>& points, const std::string& attributes) {
        if (points.size() < 2) return;
        out_ += "<polyline points=\"";
        for (std::size_t i = 0; i < points.size(); ++i)
            out_ += (i ? " " : "") + num(points[i].x) + "," + num(points[i].y);
        out_ += "\" fill=\"none\" " + attributes + "/>\n";
    }
    // SVG closes a polygon by itself, so the first point is not to be repeated at the end.
    void polygon(const std::vector<Point>& points, const std::string& attributes) {
        out_ += "<polygon points=\"";
        for (std::size_t i = 0; i < points.size(); ++i)
            out_ += (i ? " " : "") + num(points[i].x) + "," + num(points[i].y);
        out_ += "\" " + attributes + "/>\n";
    }
    void line(Point a, Point b, const std::string& attributes) {
        out_ += "<line x1=\"" + num(a.x) + "\" y1=\"" + num(a.y) + "\" x2=\"" + num(b.x) + "\" y2=\"" + num(b.y) +
                "\" " + attributes + "/>\n";
    }
    void circle(Point c, double r, const std::string& attributes) {
        out_ += "<circle cx=\"" + num(c.x) + "\" cy=\"" + num(c.y) + "\" r=\"" + num(r) + "\" " + attributes + "/>\n";
    }
    // Sides are raised to at least a pixel, because SVG draws nothing for a side of zero: a flat
    // or very thin shape still shows as a line.
    void rect(double x, double y, double w, double h, const std::string& attributes) {
        out_ += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(std::max(w, 1.0)) + "\" height=\"" +
                num(std::max(h, 1.0)) + "\" " + attributes + "/>\n";
    }
    /// Text from anywhere (level files included) is escaped.
    void text(Point at, std::string_view words, const std::string& attributes = "") {
        // Only the words are escaped here; a value from the level placed in the attributes must be
        // escaped by the caller.
        out_ += "<text x=\"" + num(at.x) + "\" y=\"" + num(at.y) + "\"" + (attributes.empty() ? "" : " ") + attributes +
                ">" + xmlText(words) + "</text>\n";
    }
    // Takes the element with its attributes, while close takes the bare name. Nothing checks that
    // the two pair up, so each function that opens a group has to close it.
    void open(const std::string& element) { out_ += "<" + element + ">\n"; }
    void close(const std::string& name) { out_ += "</" + name + ">\n"; }
    // Moves the document out; the object is finished with after this.
    [[nodiscard]] std::string take() { return std::move(out_); }

private:
    // The document so far, in paint order.
    std::string out_;
};

/// Convex hull of points (monotone chain), so that a box seen from above or
/// a swept set of boxes draws as one outline.
std::vector<Point> hull(std::vector<Point> p) {
    // The chain needs its points from left to right, with ties broken by y; the two passes below
    // rely on this order.
    std::sort(p.begin(), p.end(), [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // One or two points have no inside and are returned as they are. This also keeps p.size() - 1
    // below from wrapping round on an empty list.
    if (p.size() < 3) return p;
    // Positive or negative by the side on which b lies of the line from o through a, and zero when
    // the three are in line.
    auto cross = [](const Point& o, const Point& a, const Point& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Room for both chains before any point is dropped.
    std::vector<Point> h(2 * p.size());
    std::size_t k = 0;
    // The first chain, from left to right. A point is taken back when the next one does not turn
    // the wanted way. Zero counts as that too, so repeated points and points along an edge go: of
    // (0,0), (1,0), (2,0) the middle one is dropped.
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // The second chain runs back from right to left. The limit t protects the first chain, so that
    // only points added in this pass are taken back.
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The second pass ends on the point the first began with, so the last entry is a duplicate and
    // is cut off.
    h.resize(k - 1);
    return h;
}

// The hull makes the order of the corners irrelevant and drops those that fall inside the outline
// or on each other when seen from above.
std::vector<Point> footprint(const TopView& view, const Corners& c) {
    std::vector<Point> points;
    for (const glm::vec3& p : c) points.push_back(view.at(p));
    return hull(std::move(points));
}

/// The course points from `from` to `to` metres, a metre apart, at a sideways offset.
std::vector<Point> stretch(const LevelDrawing& d, const TopView& view, double from, double to, float sideways = 0.0f) {
    std::vector<Point> points;
    const double length = d.course->length();
    // The number of steps, not of points: the loop includes both ends and gives n + 1 points. It
    // is a divisor below, so it must not be zero.
    const std::size_t n = linePoints(to - from, 1.0);
    for (std::size_t i = 0; i <= n; ++i) {
        // The course is asked by fraction, not by metres. From 20 to 30 m on a 100 m course with n
        // = 10, step 5 is 25 m and t = 0.25. The clamp holds a stretch that runs past either end
        // at that end.
        const double t = std::clamp((from + (to - from) * static_cast<double>(i) / static_cast<double>(n)) / length, 0.0, 1.0);
        points.push_back(view.at(d.course->offsetPosition(t, {sideways, 0.0f})));
    }
    return points;
}

// An obstacle goes by its number where it has one ("#3"), else by its path; a prop goes by its
// role and path. A mover is added after either.
std::string obstacleLabel(const LevelDrawing::Obstacle& o) {
    std::string label = o.number ? "#" + std::to_string(*o.number) : o.path;
    if (o.what != "obstacle") label = o.what + " " + o.path;
    if (!o.mover.empty()) label += " " + o.mover;
    return label;
}

// The mean of the projected corners of the starting shapes, not of the reach, so that a respawn's
// line points to where the obstacle begins. The divisor is kept at 1 or more for an obstacle
// without shapes.
Point centreOf(const TopView& view, const LevelDrawing::Obstacle& o) {
    Point c;
    int n = 0;
    for (const Corners& s : o.shapes)
        for (const glm::vec3& p : s) {
            const Point q = view.at(p);
            c.x += q.x;
            c.y += q.y;
            ++n;
        }
    return {c.x / std::max(n, 1), c.y / std::max(n, 1)};
}

// --- the view from above -------------------------------------------------------------------

void drawTrack(Svg& svg, const LevelDrawing& d, const TopView& view) {
    const double length = d.course->length();
    // The track is one thick stroke along the centre line, so its width has to be scaled like the
    // points: 12 m at 6 pixels a metre is 72 pixels.
    const double width = std::max(1.0, d.trackWidth * view.scale);
    svg.open("g id=\"track\"");
    svg.polyline(stretch(d, view, 0.0, length), "stroke=\"#d8d8d8\" stroke-width=\"" + num(width) + "\"");
    // Zones go over the grey track as half transparent strokes of the same width, and the dashed
    // centre line comes after them so that it stays visible.
    for (const auto& s : d.sections)
        if (!s.zone.empty())
            svg.polyline(stretch(d, view, s.from, s.to), "stroke=\"" + std::string(zoneColour(s.zone)) +
                                                             "\" stroke-opacity=\"0.55\" stroke-width=\"" + num(width) +
                                                             "\" data-zone=\"" + xmlText(s.zone) + "\"");
    svg.polyline(stretch(d, view, 0.0, length), "stroke=\"#888\" stroke-width=\"1\" stroke-dasharray=\"6 4\"");
    svg.close("g");
}

/// A line across the track at `metres`, from edge to edge.
std::pair<Point, Point> across(const LevelDrawing& d, const TopView& view, double metres, float beyond = 0.0f) {
    // Metres become the fraction the course takes, held within the course.
    const double t = std::clamp(metres / d.course->length(), 0.0, 1.0);
    // In metres from the centre line: a 12 m track with 2 m beyond gives 8 m to each side. The
    // negative offset comes first in the pair, which callers unpack as left and right.
    const float half = 0.5f * d.trackWidth + beyond;
    return {view.at(d.course->offsetPosition(t, {-half, 0.0f})), view.at(d.course->offsetPosition(t, {half, 0.0f}))};
}

/// Rows for the section labels along a view: each label goes into the first
/// row in which the label before it has ended, so that short sections keep
/// their labels apart however many come together.
class LabelRows {
public:
    /// The row for a label of `words` starting at `x`.
    int place(double x, std::string_view words) {
        // A section label's width at its 11 px sans-serif, generously.
        const double right = x + 7.0 * static_cast<double>(words.size());
        // A 10 letter label at x 100 ends at 170. One at 150 then goes into row 1, and one at 180
        // is back in row 0.
        std::size_t row = 0;
        while (row < ends_.size() && ends_[row] > x) ++row;
        if (row == ends_.size()) ends_.push_back(right);
        ends_[row] = right;
        return static_cast<int>(row);
    }

private:
    // Where the last label of each row ends, in page pixels. Only that end is kept, so the rows
    // pack well when labels arrive from left to right.
    std::vector<double> ends_;
};

void drawSections(Svg& svg, const LevelDrawing& d, const TopView& view) {
    svg.open("g id=\"sections\"");
    // Rows belong to one view; the profile keeps a set of its own because its labels start at
    // other places.
    LabelRows rows;
    for (const auto& s : d.sections) {
        // The mark stands at the section's start and reaches 2 m past each edge of the track, so
        // that it shows beside it.
        const auto [left, right] = across(d, view, s.from, 2.0f);
        svg.line(left, right, "stroke=\"#444\" stroke-width=\"1.5\"");
        // Below the track (obstacle labels are above their reach), past the
        // respawn marks.
        const std::string label = s.label();
        // Row 0 is 24 pixels below the end of the mark, and each further row another 15.
        const double drop = 24.0 + 15.0 * rows.place(right.x + 3, label);
        svg.text({right.x + 3, right.y + drop}, label,
                 "class=\"section\" data-section=\"" + std::to_string(s.index + 1) + "\"");
    }
    svg.close("g");
}

void drawLanes(Svg& svg, const LevelDrawing& d, const TopView& view) {
    svg.open("g id=\"lanes\"");
    for (std::size_t i = 0; i < d.lanes.size(); ++i) {
        const auto& lane = d.lanes[i];
        std::vector<Point> points;
        for (const glm::vec3& p : lane.points) points.push_back(view.at(p));
        // The first lane is taken for the player's, so the order of d.lanes matters here. The
        // profile reads its surface height from the same lane.
        const bool player = i == 0;
        svg.polyline(points, std::string("stroke=\"") + (player ? "#1060d0" : "#6a6a6a") + "\" stroke-width=\"" +
                                 (player ? "2" : "1") + "\" stroke-opacity=\"0.8\" data-lane=\"" + xmlText(lane.runner) +
                                 "\"");
        // Lanes lie a body apart: only the player's is named, the others are counted in the legend.
        if (player && !points.empty())
            svg.text({points.front().x - 4, points.front().y + 3}, lane.runner, "class=\"small\" text-anchor=\"end\"");
    }
    svg.close("g");
}

void drawObstacles(Svg& svg, const LevelDrawing& d, const TopView& view) {
    svg.open("g id=\"obstacles\"");
    for (const auto& o : d.obstacles) {
        // The reach, the path and the shapes share one colour and differ by opacity and stroke.
        const std::string colour = obstacleColour(o.what);
        // Written raw because path and motion go into attributes, hence the explicit xmlText on
        // both.
        svg.raw("<g class=\"obstacle\" data-path=\"" + xmlText(o.path) + "\" data-motion=\"" + xmlText(o.motion) + "\">\n");
        // Browsers show a title element as a tooltip over its group.
        svg.raw("<title>" + xmlText(obstacleLabel(o) + ": " + o.motion) + "</title>\n");
        if (!o.reach.empty()) {
            // Opacity on the group: overlapping poses show as one area.
            svg.raw("<g class=\"reach\" opacity=\"0.28\">\n");
            for (const Corners& c : o.reach) svg.polygon(footprint(view, c), "fill=\"" + colour + "\"");
            svg.close("g");
        }
        // An obstacle with no path of motion gives too few points here, and polyline then writes
        // nothing.
        std::vector<Point> track;
        for (const glm::vec3& p : o.track) track.push_back(view.at(p));
        svg.polyline(track, "stroke=\"" + colour + "\" stroke-width=\"1\" stroke-dasharray=\"3 2\"");
        // The starting shapes come last, so that they lie over their own reach.
        for (const Corners& c : o.shapes)
            svg.polygon(footprint(view, c), "fill=\"" + colour + "\" fill-opacity=\"0.7\" stroke=\"#400\" stroke-width=\"1\"");
        svg.close("g");
    }
    svg.close("g");
}

/// What one label names: an obstacle, or the pieces of one that share a
/// parent and a number (the stones of a dropper), or the props that share a
/// parent (a row of pads is one thing to a designer).
struct LabelGroup {
    // Holds the parent's path while the groups are gathered; labelGroups then makes the final
    // label of it.
    std::string text;
    std::string what;
    // Indices into d.obstacles, in the order of that list.
    std::vector<std::size_t> members;
};

// Gathers the obstacles by key in one pass, then words each group in a second, once its size is
// known.
std::vector<LabelGroup> labelGroups(const LevelDrawing& d) {
    std::vector<LabelGroup> groups;
    std::map<std::string, std::size_t> byKey;  // parent, role and number: the group
    for (std::size_t i = 0; i < d.obstacles.size(); ++i) {
        const auto& o = d.obstacles[i];
        const std::size_t slash = o.path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : o.path.substr(0, slash);
        // The line breaks keep the three parts apart, so that different parts cannot run together
        // into the same key.
        std::string key = parent + "\n" + o.what + "\n";
        // Two stones of "Dropper" with number 4 share the key of Dropper, obstacle and 4. An
        // obstacle without a number adds its whole path and so does not join its neighbours. Props
        // add nothing, and those of one role under one parent become one group.
        if (o.what == "obstacle") key += o.number ? std::to_string(*o.number) : o.path;
        // groups.size() is the index a new group is about to get; for a known key emplace changes
        // nothing and gives back the index stored before. Groups thus stand in the order of their
        // first members.
        const auto [it, added] = byKey.emplace(key, groups.size());
        if (added) groups.push_back({parent.empty() ? o.path : parent, o.what, {}});
        groups[it->second].members.push_back(i);
    }
    for (auto& g : groups) {
        const std::size_t n = g.members.size();
        if (g.what == "obstacle") {
            // The first member speaks for the group, with a count when there are more: two stones
            // numbered 4 read "#4 ×2", with any mover's name before the count.
            g.text = obstacleLabel(d.obstacles[g.members.front()]) + (n > 1 ? " \u00d7" + std::to_string(n) : "");
        } else {
            // Two pads under "Row" read "2 sinking pads: Row".
            g.text = std::to_string(n) + (g.what == "pad" ? " sinking pad" : " water edge") + (n == 1 ? "" : "s") +
                     ": " + g.text;
        }
    }
    return groups;
}

/// Obstacle labels go last so that nothing covers them: above the reach.
void drawObstacleLabels(Svg& svg, const LevelDrawing& d, const TopView& view) {
    svg.open("g id=\"obstacle-labels\"");
    struct Box {
        double left, top, right, bottom;
    };
    // The boxes of the labels written so far, in page pixels; only earlier labels are avoided, so
    // the order of the groups decides which one moves.
    std::vector<Box> placed;
    for (const LabelGroup& g : labelGroups(d)) {
        // Inverted at the start, so that the first corner sets all three.
        double topY = std::numeric_limits<double>::infinity(), left = topY, right = -topY;
        for (const std::size_t i : g.members)
            for (const Corners& c : d.obstacles[i].reach.empty() ? d.obstacles[i].shapes : d.obstacles[i].reach)
                for (const glm::vec3& p : c) {
                    const Point q = view.at(p);
                    topY = std::min(topY, q.y);
                    left = std::min(left, q.x);
                    right = std::max(right, q.x);
                }
        // Obstacles close together (a dropper over a row of pads) stack their
        // labels upwards rather than print one over the other.
        const double half = 3.75 * static_cast<double>(g.text.size()), centre = (left + right) / 2;
        // The baseline of the text, 6 pixels above the highest point of the group.
        double y = topY - 6;
        // Takes y by reference, so that each round of the loop below tests the place the label has
        // moved to.
        const auto covers = [&](const Box& b) {
            return centre - half < b.right && b.left < centre + half && y - 13 < b.bottom && b.top < y + 2;
        };
        // A label's box runs from 13 pixels above its baseline to 2 below, so a step of 15 just
        // clears a label on the same line. After 8 steps, 120 pixels up, the label is written even
        // if it still overlaps.
        for (int tries = 0; tries < 8 && std::any_of(placed.begin(), placed.end(), covers); ++tries) y -= 15;
        placed.push_back({centre - half, y - 13, centre + half, y + 2});
        svg.text({centre, y}, g.text,
                 "class=\"obstacle\" text-anchor=\"middle\" fill=\"" + std::string(obstacleColour(g.what)) + "\"");
    }
    svg.close("g");
}

void drawRespawns(Svg& svg, const LevelDrawing& d, const TopView& view) {
    svg.open("g id=\"respawns\"");
    for (const auto& r : d.respawns) {
        // A position outside the course is drawn at its nearer end, so that the mark is still on
        // the page; the text further down says that it is off.
        const double at = d.metresAt(std::clamp(r.position, 0.0, 1.0));
        const auto [left, right] = across(d, view, at, 1.0f);
        svg.line(left, right, "stroke=\"#0a7a2a\" stroke-width=\"3\"");
        // The disc carries the number, as white text of the class "mark", so it has to be drawn
        // before it.
        svg.circle(right, 9, "fill=\"#0a7a2a\"");
        svg.text({right.x, right.y + 4}, "R" + std::to_string(r.number),
                 "class=\"mark\" text-anchor=\"middle\"");
        // An index into d.obstacles, set only when the respawn has its obstacle; the dashed line
        // shows which one that is.
        if (r.obstacle) {
            const Point to = centreOf(view, d.obstacles[*r.obstacle]);
            svg.line(right, to, "stroke=\"#0a7a2a\" stroke-width=\"1.5\" stroke-dasharray=\"5 3\" data-respawn=\"" +
                                    std::to_string(r.number) + "\"");
        }
        // Both problems can hold at once and are then joined by "; ". The ends themselves, 0 and
        // 1, count as off the course.
        std::string fault;
        if (!r.obstacle) fault = "no obstacle " + std::to_string(r.number);
        if (r.position <= 0.0 || r.position >= 1.0)
            fault += (fault.empty() ? "" : "; ") + std::string("off the course at ") + race::shortNumber(r.position);
        if (!fault.empty()) svg.text({right.x + 12, right.y + 4}, fault, "class=\"respawn\"");
    }
    svg.close("g");
}

void drawEventMarks(Svg& svg, const LevelDrawing& d, const TopView& view) {
    svg.open("g id=\"events\"");
    for (std::size_t i = 0; i < d.events.size(); ++i) {
        const Point p = view.at(d.course->position(d.events[i].position));
        // The same test as the class "hit" in the profile and the list, so that an event has one
        // colour throughout.
        const std::string colour = d.events[i].knocksBack ? "#c01010" : "#5a3a8a";
        svg.polygon({{p.x, p.y - 5}, {p.x + 5, p.y}, {p.x, p.y + 5}, {p.x - 5, p.y}},
                    "fill=\"" + colour + "\" stroke=\"#fff\" stroke-width=\"1\"");
        // Numbered from 1 in the order of d.events, as in the profile's ticks and the event list;
        // the number is what links the three.
        svg.text({p.x, p.y - 7}, std::to_string(i + 1), "class=\"event\" text-anchor=\"middle\"");
    }
    svg.close("g");
}

// --- the profile ---------------------------------------------------------------------------

ProfileView profileView(const LevelDrawing& d, double page, double top) {
    ProfileView view;
    // The full drawing width is used, with no cap as in the view from above. The length counts as
    // at least a metre to keep the division sound.
    view.scale = drawingWidth(page) / std::max(d.course->length(), 1.0);
    double minY = std::numeric_limits<double>::infinity(), maxY = -minY;
    // Heights are taken where the first lane runs, or at the runner's height when there are no
    // lanes. drawProfileCourse uses the same offset; if the two differed, the ground line could
    // leave the box measured here.
    const glm::vec2 surface{0.0f, d.lanes.empty() ? d.runnerHeight : d.lanes.front().offset.y};
    for (int i = 0; i <= 400; ++i) {
        const double y = d.course->offsetPosition(i / 400.0, surface).y;
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    for (const auto& o : d.obstacles)
        for (const Corners& c : o.reach.empty() ? o.shapes : o.reach)
            for (const glm::vec3& p : c) {
                minY = std::min<double>(minY, p.y);
                maxY = std::max<double>(maxY, p.y);
            }
    // A metre of air above and below, so that the ground line and the boxes do not touch the
    // edges.
    view.minY = minY - 1.0;
    view.maxY = maxY + 1.0;
    view.top = top;
    // A flat course still gets a readable box: the room goes above it.
    view.height = std::max(kProfileMinHeight, (view.maxY - view.minY) * view.scale * kHeightScale);
    // With a scale of 3 and heights from -1 to 2, the course needs 3 * 3 * 3 = 27 pixels and gets
    // 120, so maxY becomes -1 + 120 / 9, about 12.3.
    view.maxY = view.minY + view.height / (view.scale * kHeightScale);
    return view;
}

void drawProfileCourse(Svg& svg, const LevelDrawing& d, const ProfileView& view) {
    // Must stay the same offset as in profileView, which measured the box with it.
    const glm::vec2 surface{0.0f, d.lanes.empty() ? d.runnerHeight : d.lanes.front().offset.y};
    const double length = d.course->length();
    const double base = view.bottom();
    std::vector<Point> ground;
    const std::size_t n = linePoints(length, 1.0);
    for (std::size_t i = 0; i <= n; ++i) {
        const double m = length * static_cast<double>(i) / static_cast<double>(n);
        ground.push_back(view.at(m, d.course->offsetPosition(m / length, surface).y));
    }
    svg.open("g id=\"profile-track\"");
    std::vector<Point> area = ground;
    // Two corners on the base line, right then left, close the ground line into an area that can
    // be filled.
    area.push_back({ground.back().x, base});
    area.push_back({ground.front().x, base});
    svg.polygon(area, "fill=\"#e4e4e4\"");
    LabelRows profileRows;
    for (const auto& s : d.sections) {
        if (!s.zone.empty()) {
            // Only the x of these points is used: the zone is a strip 8 pixels high along the
            // bottom of the box.
            const Point a = view.at(s.from, view.minY), b = view.at(s.to, view.minY);
            svg.rect(a.x, base - 8, b.x - a.x, 8, "fill=\"" + std::string(zoneColour(s.zone)) + "\" data-zone=\"" +
                                                      xmlText(s.zone) + "\"");
        }
        const Point top = view.at(s.from, view.maxY);
        svg.line({top.x, top.y}, {top.x, base}, "stroke=\"#999\" stroke-width=\"1\"");
        const std::string label = s.label();
        // Further rows go upwards here, 13 pixels each, since the drawing lies below the labels.
        svg.text({top.x + 2, top.y - 4 - 13.0 * profileRows.place(top.x + 2, label)}, label, "class=\"section\"");
    }
    // Drawn after the area, the zones and the section lines, so that none of them hides the
    // ground.
    svg.polyline(ground, "stroke=\"#555\" stroke-width=\"2\"");
    svg.close("g");
}

/// Where shapes lie along the course and how high: metres (a) and height (b).
Bounds alongCourse(const LevelDrawing& d, const std::vector<Corners>& shapes) {
    // Each corner is put on the course by itself, so the length shown is the spread of the
    // corners' metres. An empty list gives bounds that are still infinite.
    Bounds b;
    for (const Corners& c : shapes)
        for (const glm::vec3& p : c) b.add(d.metresNear(p), p.y);
    return b;
}

void drawProfileObstacles(Svg& svg, const LevelDrawing& d, const ProfileView& view) {
    svg.open("g id=\"profile-obstacles\"");
    for (const auto& o : d.obstacles) {
        const std::string colour = obstacleColour(o.what);
        // The reach first, so that the solid starting shapes lie on top; which list is in hand is
        // told by its address.
        for (const auto* shapes : {&o.reach, &o.shapes}) {
            if (shapes->empty()) continue;
            const Bounds b = alongCourse(d, *shapes);
            // The greatest height goes with the top left corner because page y grows downwards;
            // otherwise the rectangle's height would be negative.
            const Point a = view.at(b.minA, b.maxB), c = view.at(b.maxA, b.minB);
            const bool reach = shapes == &o.reach;
            svg.rect(a.x, a.y, c.x - a.x, c.y - a.y,
                     "fill=\"" + colour + "\" fill-opacity=\"" + (reach ? "0.25" : "0.7") + "\"" +
                         (reach ? "" : " stroke=\"#400\" stroke-width=\"1\""));
        }
    }
    // Labels in two rows above the section names, each with a leader down to its obstacle.
    const std::vector<LabelGroup> groups = labelGroups(d);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::vector<Corners> shapes;
        for (const std::size_t i : groups[g].members)
            for (const Corners& c : d.obstacles[i].reach.empty() ? d.obstacles[i].shapes : d.obstacles[i].reach)
                shapes.push_back(c);
        const Bounds b = alongCourse(d, shapes);
        const Point reach = view.at((b.minA + b.maxA) / 2, b.maxB);
        // Groups alternate between two rows, 36 and 22 pixels below the top of the view, so that
        // neighbours in the list do not share a line.
        const double row = view.top + kLabelRoom - 34.0 - 14.0 * static_cast<double>(g % 2);
        const std::string colour = obstacleColour(groups[g].what);
        svg.line({reach.x, row + 3}, reach, "stroke=\"" + colour + "\" stroke-width=\"0.7\" stroke-opacity=\"0.6\"");
        svg.text({reach.x, row}, groups[g].text, "class=\"obstacle\" text-anchor=\"middle\" fill=\"" + colour + "\"");
    }
    for (const auto& r : d.respawns) {
        const Point top = view.at(d.metresAt(std::clamp(r.position, 0.0, 1.0)), view.maxY);
        svg.line(top, {top.x, view.bottom()},
                 "stroke=\"#0a7a2a\" stroke-width=\"2\"");
        svg.text({top.x + 3, top.y + 12}, "R" + std::to_string(r.number), "class=\"respawn\"");
    }
    svg.close("g");
}

/// Events as numbered ticks under the profile (two rows of numbers, so that
/// events a few metres apart keep theirs apart).
void drawProfileEventTicks(Svg& svg, const LevelDrawing& d, const ProfileView& view) {
    svg.open("g id=\"profile-events\"");
    const double base = view.bottom();
    for (std::size_t i = 0; i < d.events.size(); ++i) {
        // Only x is wanted, so the height passed is of no account.
        const double x = view.at(d.metresAt(d.events[i].position), 0.0).x;
        // Every second number sits 10 pixels lower, at most 22 below the box; levelSvg starts the
        // scale 26 below it to stay clear.
        const double drop = 10.0 * static_cast<double>(i % 2);
        svg.line({x, base - 6}, {x, base + 2 + drop}, "stroke=\"#5a3a8a\" stroke-width=\"1\"");
        svg.text({x, base + 12 + drop}, std::to_string(i + 1),
                 std::string("class=\"event") + (d.events[i].knocksBack ? " hit" : "") + "\" text-anchor=\"middle\"");
    }
    svg.close("g");
}

/// The list of course events in columns: number, place, calls, object.
constexpr double kEventColumn = 330.0;
// The distance between two lines of the list, in pixels.
constexpr double kEventRow = 16.0;

// A page 1400 wide has 1164 pixels for drawing and so 3 columns of 330. There is at least one, as
// the count is a divisor.
std::size_t eventColumns(double page) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(drawingWidth(page) / kEventColumn));
}

// The heading's 22 pixels and the rows, rounded up: 10 events in 3 columns need 4 rows, so 22 + 4
// * 16 = 86. drawEventList must count rows the same way, or the list would run into the legend.
double eventListHeight(const LevelDrawing& d, double page) {
    const std::size_t columns = eventColumns(page);
    return 22.0 + kEventRow * static_cast<double>((d.events.size() + columns - 1) / columns);
}

void drawEventList(Svg& svg, const LevelDrawing& d, double page, double top) {
    svg.open("g id=\"event-list\"");
    svg.text({kMargin, top + 12}, "Course events", "class=\"heading\"");
    const std::size_t columns = eventColumns(page);
    const std::size_t rows = (d.events.size() + columns - 1) / std::max<std::size_t>(columns, 1);
    for (std::size_t i = 0; i < d.events.size(); ++i) {
        const auto& e = d.events[i];
        // The list fills column by column: with 4 rows, the fifth event (i = 4) opens the second
        // column.
        const double x = kMargin + kLabelRoom + kEventColumn * static_cast<double>(i / std::max<std::size_t>(rows, 1));
        const double y = top + 22.0 + 12.0 + kEventRow * static_cast<double>(i % std::max<std::size_t>(rows, 1));
        std::string words = std::to_string(i + 1) + "  " + metres(d.metresAt(e.position)) + "  " + joined(e.operations);
        if (!e.object.empty()) words += " \u2192 " + e.object;
        svg.text({x, y}, words, std::string("class=\"event row") + (e.knocksBack ? " hit" : "") + "\"");
    }
    svg.close("g");
}

void drawScale(Svg& svg, const ProfileView& view, double length, double y) {
    svg.open("g id=\"scale\"");
    // Ticks every 50 m on a 500 m course, 25 m on one of 200 m and 10 m on one of 100 m, which
    // keeps their labels apart.
    const double step = length > 400 ? 50.0 : length > 150 ? 25.0 : 10.0;
    // The small allowance keeps the last tick when the length falls a hair short of a whole step.
    for (double m = 0.0; m <= length + 1e-6; m += step) {
        const double x = view.at(m, 0.0).x;
        svg.line({x, y}, {x, y + 5}, "stroke=\"#333\"");
        svg.text({x, y + 17}, metres(m), "class=\"small\" text-anchor=\"middle\"");
    }
    svg.close("g");
}

void drawLegend(Svg& svg, double page, double y) {
    svg.open("g id=\"legend\"");
    struct Entry {
        const char* colour;
        const char* words;
    };
    const std::vector<Entry> entries{
        {"#d8d8d8", "track"},       {"#1060d0", "player's lane"}, {"#6a6a6a", "AI lane"},
        {"#d02020", "obstacle (knocks back): solid where it starts, pale where its motion takes it"},
        {"#2a70c0", "water edge"},  {"#8a5a20", "sinking pad"},   {"#0a7a2a", "respawn point Rn, joined to obstacle #n"},
        {"#5a3a8a", "course event (numbered as in the list above)"}};
    double x = kMargin, row = y;
    for (const auto& e : entries) {
        // The swatch, the gaps and about 6.5 pixels a letter: an estimate, as the real width of
        // the text is not known here.
        const double width = 26.0 + 6.5 * std::string_view(e.words).size();
        // Starts a new row before an entry that would cross the right margin.
        if (x + width > page - kMargin) {
            x = kMargin;
            row += 20.0;
        }
        svg.rect(x, row - 10, 16, 12, "fill=\"" + std::string(e.colour) + "\"");
        svg.text({x + 20, row}, e.words);
        x += width + 14.0;
    }
    // The zones always begin a row of their own; five at 110 pixels fit the narrowest page, so
    // they are not wrapped.
    row += 20.0;
    x = kMargin;
    for (const char* zone : {"water", "crawl", "crouch", "jump", "slow"}) {
        svg.rect(x, row - 10, 16, 12, "fill=\"" + std::string(zoneColour(zone)) + "\"");
        svg.text({x + 20, row}, std::string(zone) + " zone");
        x += 110.0;
    }
    svg.close("g");
}

std::string summary(const LevelDrawing& d) {
    std::size_t knockBack = 0;
    // Adds 1 for each true comparison; what is left of the list is counted as props.
    for (const auto& o : d.obstacles) knockBack += o.what == "obstacle";
    return "course " + metres(d.course->length()) + ", " + std::to_string(d.sections.size()) + " sections, " +
           std::to_string(d.lanes.size()) + " lanes, " + std::to_string(knockBack) + " obstacles, " +
           std::to_string(d.obstacles.size() - knockBack) + " props, " + std::to_string(d.respawns.size()) +
           " respawn points, " + std::to_string(d.events.size()) + " course events";
}

}  // namespace

// Makes text fit for both element content and attribute values, hence both kinds of quote. Bytes
// of 0x80 and above pass unchanged, so UTF-8 stays whole; without the cast to unsigned char they
// could compare as negative and turn into spaces.
std::string xmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // Control characters are not allowed in XML 1.0 text.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                    // A space rather than nothing, so that the words on either side stay apart. A
                    // carriage return ends up here too.
                    out += ' ';
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// Lays out the blocks from top to bottom, each starting where the one before it ends, then draws
// them. A drawing without a course gives an empty string, which the caller can tell from a page;
// the functions above use the course without checking it.
std::string levelSvg(const LevelDrawing& d) {
    if (!d.course) return {};
    Svg svg;
    const double page = pageWidth(d);
    const TopView top = topView(d, page, kTitleHeight + 20.0);
    // Label room is counted twice, above and below the drawing, as TopView::height leaves out
    // both.
    const double profileTop = top.top + kLabelRoom + top.height + kLabelRoom;
    const ProfileView profile = profileView(d, page, profileTop + 24.0);
    const double scaleY = profile.bottom() + 26.0;  // below the events' numbers
    const double eventsY = scaleY + 24.0;
    const double legendY = eventsY + eventListHeight(d, page) + 24.0;
    const double height = legendY + kLegendHeight;

    svg.raw("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(page) + "\" height=\"" + num(height) +
            "\" viewBox=\"0 0 " + num(page) + " " + num(height) + "\">\n");
    svg.raw("<style>" + std::string(kStyle) + "</style>\n");
    // A white ground, painted first because an SVG page is transparent by itself.
    svg.rect(0, 0, page, height, "fill=\"#ffffff\"");
    svg.text({kMargin, 30}, d.name.empty() ? d.file : d.name, "class=\"title\"");
    svg.text({kMargin, 50}, d.file + ": " + summary(d), "class=\"sub\"");

    svg.text({kMargin, top.top + 10}, "From above (the course starts at the left; +Z to the right)", "class=\"heading\"");
    // The order is the stacking: the track at the bottom, then sections, lanes and obstacles, with
    // the marks and at last the labels over them.
    drawTrack(svg, d, top);
    drawSections(svg, d, top);
    drawLanes(svg, d, top);
    drawObstacles(svg, d, top);
    drawEventMarks(svg, d, top);
    drawRespawns(svg, d, top);
    drawObstacleLabels(svg, d, top);

    char heading[96];
    std::snprintf(heading, sizeof heading, "In profile (metres along the course; heights drawn %g times taller)",
                  kHeightScale);
    svg.text({kMargin, profileTop + 10}, heading, "class=\"heading\"");
    drawProfileCourse(svg, d, profile);
    drawProfileObstacles(svg, d, profile);
    drawScale(svg, profile, d.course->length(), scaleY);
    drawProfileEventTicks(svg, d, profile);
    drawEventList(svg, d, page, eventsY);
    drawLegend(svg, page, legendY);
    svg.close("svg");
    return svg.take();
}

}  // namespace race_app
