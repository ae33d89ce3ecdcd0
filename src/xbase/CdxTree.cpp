// The compact B-tree of one tag: reading nodes through the cache, moves of a cursor and updates in place.
// Tree::Fits and Tree::Build are in Cdx.cpp, beside the page encoding they measure.
#include "xbase/Cdx.h"

#include "xbase/Bytes.h"

#include <algorithm>
#include <cmath>

namespace xbase::cdx {

using namespace xbase::bytes;

// --- Tree -----------------------------------------------------------------------------------------------------

Tree::Tree(PageFile* file, std::uint32_t headerOffset, std::uint32_t root, int keyLength, char trail,
           std::size_t leafPages)
    : m_file(file), m_headerOffset(headerOffset), m_root(root), m_keyLength(keyLength), m_trail(trail),
      m_leafPages(std::max(kMinLeafPages, leafPages))
{}

std::string Tree::Where(std::uint32_t offset) const
{
    return m_file->path() + ": node " + std::to_string(offset);
}

// The map entries hold iterators into the two lists, so map and lists have to be emptied together.
// Cursors keep the nodes they already hold, because they share ownership of them.
void Tree::DropCache()
{
    m_cache.clear();
    m_lruInterior.clear();
    m_lruLeaves.clear();
    m_spare.reset();
}

// Moving out of m_spare leaves it null, so a spare is handed out once. The node may still carry
// the contents of the evicted leaf, so whoever takes it has to overwrite them all.
std::shared_ptr<Node> Tree::FreshNode()
{
    if (m_spare)
        return std::move(m_spare);
    return std::make_shared<Node>();
}

// Puts a node at the front of the list of its kind, as the most recently used. A page that is
// already cached has its image replaced, a page that changed kind is entered afresh, and a full
// list gives up its last page.
void Tree::Remember(const NodePtr& node)
{
    const bool leaf = node->leaf();
    auto& lru = leaf ? m_lruLeaves : m_lruInterior;
    auto it = m_cache.find(node->offset);
    if (it != m_cache.end()) {
        if (it->second.node->leaf() == leaf) {
            // Splicing relinks the list entry without invalidating iterators, so the position kept
            // in the map entry stays right.
            lru.splice(lru.begin(), lru, it->second.at);
            it->second.node = node;
            return;
        }
        (leaf ? m_lruInterior : m_lruLeaves).erase(it->second.at); // the page changed kind
        // This happens when RemoveNodeAt turns an interior root into an empty leaf at the same
        // offset. The code below then enters the page under its new kind.
        m_cache.erase(it);
    }
    if (lru.size() < (leaf ? m_leafPages : kMaxInteriorPages)) {
        lru.push_front(node->offset);
        m_cache.emplace(node->offset, Cached{node, lru.begin()});
        return;
    }
    // Full: the least recently used page of the kind makes room, its map and list entries reused as they are.
    auto nh = m_cache.extract(lru.back());
    // A use count of 1 means that the cache alone holds the leaf. If a cursor still shares it, its
    // buffers must not be reused, or the cursor's keys would change under it. Casting const away
    // is allowed because nodes are created as plain Node objects.
    if (leaf && nh.mapped().node.use_count() == 1)
        m_spare = std::const_pointer_cast<Node>(std::move(nh.mapped().node));
    // An extracted map entry lets its key be changed in place, which spares freeing one entry and
    // allocating another. The key and the list's last element must both get the new offset,
    // because a later eviction finds the map entry through the list.
    nh.key() = node->offset;
    nh.mapped().node = node;
    lru.back() = node->offset;
    lru.splice(lru.begin(), lru, std::prev(lru.end()));
    nh.mapped().at = lru.begin();
    m_cache.insert(std::move(nh));
}

// A cached node is returned without reading or checking it again. On a miss the page enters the
// cache only after it has been decoded successfully, so a damaged page is reported again on the
// next attempt.
Status Tree::Load(std::uint32_t offset, NodePtr& out)
{
    auto it = m_cache.find(offset);
    if (it != m_cache.end()) {
        auto& lru = it->second.node->leaf() ? m_lruLeaves : m_lruInterior;
        lru.splice(lru.begin(), lru, it->second.at);
        out = it->second.node;
        return Status::Ok();
    }
    // The offset comes from a header or a parent node in the file, so it is checked before
    // anything is read from there.
    if (Status s = m_file->CheckRange(offset, kPageSize, "node"); !s)
        return s;
    unsigned char page[kPageSize];
    if (Status s = m_file->Read(offset, page, kPageSize); !s)
        return s;
    std::shared_ptr<Node> node = FreshNode();
    if (Status s = DecodeNode(page, offset, m_keyLength, m_trail, *node, m_file->path()); !s)
        return s;
    out = std::move(node);
    Remember(out);
    return Status::Ok();
}

// Loads child j and checks it against what its parent promises. Descents and steps both go through
// here, so the depth and key range rules are kept on either way to a leaf.
Status Tree::ChildAt(const Node& parent, int j, int childDepth, NodePtr& out)
{
    const std::uint32_t offset = parent.children[static_cast<std::size_t>(j)];
    if (Status s = Load(offset, out); !s)
        return s;
    const Node& child = *out;
    // The first leaf reached fixes the depth for the whole tree. With m_depth 2, a leaf at depth 1
    // and an interior node at depth 2 both fail the test below.
    if (m_depth < 0 && child.leaf())
        m_depth = childDepth;
    if (child.leaf() != (childDepth == m_depth))
        return Status::Corrupt(Where(offset) + ": leaves at different depths");
    // An empty leaf is accepted, and Step walks past it. An interior node without entries offers
    // no child to follow, so it ends the walk as corrupt.
    if (child.count() == 0) {
        if (!child.leaf())
            return Status::Corrupt(Where(offset) + ": empty interior node");
        return Status::Ok();
    }
    // A parent key is an upper bound for its child, and the key before it is a lower bound that
    // the child must exceed. With parent keys 10 and 20, child 1 may hold 11 to 20. A greatest key
    // of 15 is also accepted, which is the state between the two writes when a key shrinks.
    const int last = child.count() - 1;
    if (Compare(child.key(last), child.recs.back(), parent.key(j), parent.recs[static_cast<std::size_t>(j)]) > 0 ||
        (j > 0 && Compare(child.key(0), child.recs.front(), parent.key(j - 1),
                          parent.recs[static_cast<std::size_t>(j - 1)]) <= 0))
        return Status::IndexOutOfDate(Where(offset) + ": keys outside the range its parent gives");
    return Status::Ok();
}

// Encoding comes first, so a node that does not fit changes neither the file nor the cache. With
// stored given, the caller's path entry is switched to the new image.
Status Tree::Store(Node node, NodePtr* stored)
{
    unsigned char page[kPageSize];
    if (node.leaf()) {
        if (!EncodeLeaf(node, m_trail, page))
            return Status::InvalidArgument(Where(node.offset) + ": keys do not fit a leaf");
    } else {
        EncodeInterior(node, page);
    }
    if (Status s = m_file->Write(node.offset, page, kPageSize); !s) {
        DropCache(); // what is on disk is no longer known
        return s;
    }
    // The change goes into a new Node and the old image is left alone. A cursor positioned before
    // the update therefore still sees the old entries of this page.
    NodePtr ptr = std::make_shared<Node>(std::move(node)); // not const: a spare may be reused
    Remember(ptr);
    if (stored)
        *stored = ptr;
    return Status::Ok();
}

// The root offset is the first field of the header. m_root follows only after the write succeeded,
// so memory does not run ahead of the file.
Status Tree::SetRoot(std::uint32_t root)
{
    unsigned char b[4];
    EncodeLE32(b, root);
    if (Status s = m_file->Write(m_headerOffset, b, 4); !s)
        return s;
    m_root = root;
    return Status::Ok();
}

// From the root down to a leaf. choose(node, index) picks the entry to follow in an interior node, and the
// cursor's place in the leaf.
template <class Choose> Status Tree::DescendBy(Cursor& c, Choose choose)
{
    // The cursor stays invalid through the whole descent, also when it succeeds. The caller
    // decides whether the leaf index reached is really an entry.
    c.path.clear();
    c.valid = false;
    NodePtr node;
    if (Status s = Load(m_root, node); !s)
        return s;
    for (int depth = 0;; ++depth) {
        // Child pointers that form a loop would otherwise keep the descent going for ever. The
        // root has depth 0, so depths up to 32 pass.
        if (depth > kMaxDepth)
            return Status::Corrupt(Where(m_root) + ": tree deeper than " + std::to_string(kMaxDepth) + " levels");
        const Node& n = *node;
        int j = 0;
        if (Status s = choose(n, j); !s)
            return s;
        c.path.push_back({node, j});
        if (n.leaf())
            return Status::Ok();
        NodePtr child;
        if (Status s = ChildAt(n, j, depth + 1, child); !s)
            return s;
        node = child;
    }
}

Status Tree::Descend(std::string_view key, std::uint32_t rec, Cursor& c)
{
    return DescendBy(c, [&](const Node& n, int& j) {
        // First entry at or after (key, rec).
        int lo = 0, hi = n.count();
        // Binary search for the lower bound. In a node with keys 10, 20, 30 a search for 25 tests
        // 20, moves lo to 2, tests 30, moves hi to 2 and ends at index 2.
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (Compare(n.key(mid), n.recs[static_cast<std::size_t>(mid)], key, rec) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        // In a leaf the index may equal the count, which is the place where Insert appends. In an
        // interior node a key beyond all entries, such as 35 after 10, 20, 30, must still follow a
        // child, so the last one is taken.
        j = n.leaf() ? lo : std::min(lo, n.count() - 1);
        return Status::Ok();
    });
}

Status Tree::DescendEdge(Cursor& c, Edge edge)
{
    const bool last = edge == Edge::Last;
    return DescendBy(c, [&](const Node& n, int& j) {
        // The path along an edge passes through the outermost node of every level, and such a node
        // can have no sibling on that side.
        if ((last ? n.right : n.left) != kNoPage)
            return Status::IndexOutOfDate(Where(n.offset) + ": the edge node of its level has a sibling");
        j = last && n.count() > 0 ? n.count() - 1 : 0;
        return Status::Ok();
    });
}

// Moves to the neighbouring entry. Inside a leaf the index changes in place; otherwise the walk
// climbs to the nearest level with another entry in that direction and comes down again along the
// near edge of that subtree.
Status Tree::Step(Cursor& c, bool forward, bool& moved)
{
    moved = false;
    if (c.path.empty())
        return Status::Ok();
    {
        // Within the leaf: no copy of the path.
        Level& leaf = c.path.back();
        const int n = leaf.node->count();
        if (forward ? leaf.index + 1 < n : (leaf.index - 1 >= 0 && leaf.index - 1 < n)) {
            leaf.index += forward ? 1 : -1;
            c.valid = true;
            moved = true;
            return Status::Ok();
        }
    }
    // The walk across leaves works on a copy, so an error or the end of the tree leaves the
    // caller's cursor where it was.
    std::vector<Level> path = c.path;
    const std::size_t leafLevel = path.size() - 1;
    // Bounded by the entries of the levels above the leaves: each round consumes one of them.
    for (;;) {
        Level& leaf = path[leafLevel];
        const int n = leaf.node->count();
        // After an empty leaf the index is -1 going forward or 1 going backward, with n 0. Both
        // fail this test, so the walk climbs again.
        if (forward ? leaf.index + 1 < n : (leaf.index - 1 >= 0 && leaf.index - 1 < n)) {
            leaf.index += forward ? 1 : -1;
            c.path = std::move(path);
            c.valid = true;
            moved = true;
            return Status::Ok();
        }
        // The deepest level that can move sideways.
        std::size_t pivot = leafLevel;
        // Looks upward for a level with another entry in the direction of travel. If even the root
        // has none, pivot is set back to leafLevel as the mark for "no such level"; a tree that is
        // a single leaf has that value from the start.
        while (pivot > 0) {
            --pivot;
            const Level& l = path[pivot];
            if (forward ? l.index + 1 < l.node->count() : l.index > 0)
                break;
            if (pivot == 0) {
                pivot = leafLevel; // none
                break;
            }
        }
        if (pivot == leafLevel) {
            // At the true end, the nodes on the path are the outermost of their levels. A sibling
            // pointer on that side means that the levels above lack an entry for a node.
            for (const Level& l : path)
                if ((forward ? l.node->right : l.node->left) != kNoPage)
                    return Status::IndexOutOfDate(Where(l.node->offset) +
                                                  ": a sibling pointer leads past the tree's end");
            return Status::Ok();
        }
        path[pivot].index += forward ? 1 : -1;
        for (std::size_t level = pivot + 1; level <= leafLevel; ++level) {
            NodePtr child;
            if (Status s = ChildAt(*path[level - 1].node, path[level - 1].index, static_cast<int>(level), child); !s)
                return s;
            const Node& old = *path[level].node;
            // The replaced node and its successor on the same level must name each other. This
            // compares the sibling chain with the parents' order at every level below the pivot.
            const bool linked = forward ? (old.right == child->offset && child->left == old.offset)
                                        : (old.left == child->offset && child->right == old.offset);
            if (!linked)
                return Status::IndexOutOfDate(Where(child->offset) + ": sibling pointers disagree with the tree");
            const int count = child->count();
            // Going forward a node is entered at its first entry, going backward at its last. The
            // next round reads this index to choose the child one level down.
            path[level] = {child, forward ? 0 : (count > 0 ? count - 1 : 0)};
            if (level == leafLevel && count > 0) {
                c.path = std::move(path);
                c.valid = true;
                moved = true;
                return Status::Ok();
            }
        }
        // An empty leaf: go on past it.
        path[leafLevel].index = forward ? -1 : 1;
    }
}

// Turns the place found by a descent into an entry. A parent key may be greater than its child's
// greatest key: with a leaf of 10 and 20 under parent key 25, a search for 22 ends at index 2,
// past the leaf, and the answer is the first entry of a later leaf.
Status Tree::SettleForward(Cursor& c, bool& found)
{
    found = false;
    Level& leaf = c.path.back();
    if (leaf.index < leaf.node->count()) {
        c.valid = true;
        found = true;
        return Status::Ok();
    }
    // For an empty leaf this gives -1. If Step finds nothing further, the index stays here and the
    // cursor is marked invalid.
    leaf.index = leaf.node->count() - 1; // Step then looks at the next leaf
    bool moved = false;
    if (Status s = Step(c, true, moved); !s)
        return s;
    found = moved;
    c.valid = moved;
    return Status::Ok();
}

Status Tree::First(Cursor& c, bool& found)
{
    found = false;
    if (Status s = DescendEdge(c, Edge::First); !s)
        return s;
    c.path.back().index = 0;
    return SettleForward(c, found);
}

Status Tree::Last(Cursor& c, bool& found)
{
    found = false;
    if (Status s = DescendEdge(c, Edge::Last); !s)
        return s;
    Level& leaf = c.path.back();
    if (leaf.node->count() > 0) {
        leaf.index = leaf.node->count() - 1;
        c.valid = found = true;
        return Status::Ok();
    }
    // The last leaf is empty, so the last entry, if there is one, lies in an earlier leaf. Index 0
    // makes Step leave this leaf at once.
    leaf.index = 0;
    bool moved = false;
    if (Status s = Step(c, false, moved); !s)
        return s;
    c.valid = found = moved;
    return Status::Ok();
}

// Finds the first pair at or after (key, rec). As record numbers order equal keys, rec 0 leads to
// the first entry of a key.
Status Tree::SeekGE(std::string_view key, std::uint32_t rec, Cursor& c, bool& found)
{
    found = false;
    if (Status s = Descend(key, rec, c); !s)
        return s;
    return SettleForward(c, found);
}

Status Tree::Next(Cursor& c, bool& moved)
{
    return Step(c, true, moved);
}
Status Tree::Prev(Cursor& c, bool& moved)
{
    return Step(c, false, moved);
}

// Needs a cursor positioned on an entry; the index is not checked. The view points into the node's
// buffer, so it must not outlive the cursor's hold on that node.
std::string_view Tree::CurrentKey(const Cursor& c)
{
    const Level& l = c.path.back();
    return l.node->key(l.index);
}

std::uint32_t Tree::CurrentRec(const Cursor& c)
{
    const Level& l = c.path.back();
    return l.node->recs[static_cast<std::size_t>(l.index)];
}

double Tree::Position(const Cursor& c)
{
    double pos = 0.0;
    double width = 1.0;
    for (std::size_t i = 0; i < c.path.size(); ++i) {
        const Level& l = c.path[i];
        const int n = l.node->count();
        if (n <= 0)
            break;
        pos += width * l.index / n; // strictly increasing along the order; the last entry stays below 1
        width /= n;
    }
    return std::clamp(pos, 0.0, 1.0);
}

Status Tree::GoPosition(double fraction, Cursor& c, bool& found)
{
    found = false;
    c.path.clear();
    c.valid = false;
    // NaN is replaced first, because clamping would let it through and converting it to int is
    // undefined.
    double f = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    NodePtr node;
    if (Status s = Load(m_root, node); !s)
        return s;
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth)
            return Status::Corrupt(Where(m_root) + ": tree too deep");
        const Node& n = *node;
        if (n.leaf()) {
            const int count = n.count();
            // A fraction of 1 gives i equal to count, and the clamp below brings it back to the
            // last entry. In an empty leaf the index is 0 and SettleForward moves on.
            const int i = static_cast<int>(f * count);
            c.path.push_back({node, std::clamp(i, 0, std::max(0, count - 1))});
            return SettleForward(c, found);
        }
        const int count = n.count();
        // Takes the child whose share holds f and rescales the rest to that child. For 0.75 with 2
        // children, f * count is 1.5, so j is 1 and f becomes 0.5; a leaf of 4 entries then gives
        // index 2.
        const int j = std::min(count - 1, static_cast<int>(f * count));
        f = std::clamp(f * count - j, 0.0, 1.0);
        c.path.push_back({node, j});
        NodePtr child;
        if (Status s = ChildAt(n, j, depth + 1, child); !s)
            return s;
        node = child;
    }
}

// --- updates --------------------------------------------------------------------------------------------------

// Writes a changed node at path[level]. Ancestors whose key must grow are written before it, those whose key
// shrinks after it, so that at every moment each parent key is at least the greatest key of its child; a node
// that no longer fits is split (new right node first, then the parent, then the shrunk node).
Status Tree::StoreAt(std::vector<Level>& path, std::size_t level, Node node)
{
    if (Fits(node)) {
        // Stays 0 for the root and for an empty node, which have no parent key to adjust.
        int order = 0; // compare the new greatest key with the parent's key for this node
        if (level > 0 && node.count() > 0) {
            const Level& p = path[level - 1];
            order = Compare(node.key(node.count() - 1), node.recs.back(), p.node->key(p.index),
                            p.node->recs[static_cast<std::size_t>(p.index)]);
        }
        // Copied because the node is moved into Store before a shrinking parent key is written.
        const std::string lastKey = node.count() > 0 ? std::string(node.key(node.count() - 1)) : std::string();
        const std::uint32_t lastRec = node.count() > 0 ? node.recs.back() : 0;
        // Example: with parent key 20, adding 25 to the last leaf writes 25 into the parent before
        // the leaf. Removing 20 from a leaf that keeps 15 writes the leaf first, then lowers the
        // parent key to 15. Stopping between the two writes leaves a tree that ChildAt still
        // accepts.
        if (order > 0)
            if (Status s = SetParentKey(path, level, lastKey, lastRec); !s)
                return s;
        if (Status s = Store(std::move(node), &path[level].node); !s)
            return s;
        if (order < 0)
            if (Status s = SetParentKey(path, level, lastKey, lastRec); !s)
                return s;
        return Status::Ok();
    }

    // Split. Appending past the end of the rightmost node keeps the old node full and starts a new one.
    const Node& before = *path[level].node;
    const int count = node.count();
    int m = count / 2;
    // True when the node is the last of its level and its one extra entry follows the former last
    // one. Keys arriving in ascending order then fill nodes completely, where a split in the
    // middle would leave them half empty.
    const bool appended = node.right == kNoPage && before.count() > 0 && count == before.count() + 1 &&
                          node.key(count - 2) == before.key(before.count() - 1) &&
                          node.recs[static_cast<std::size_t>(count - 2)] == before.recs.back();
    auto part = [&](int from, int to) {
        Node p;
        // Neither half can be the root, since a split of the root puts a new node above both. The
        // offset and sibling pointers are left for the code below to set.
        p.attr = static_cast<std::uint16_t>(node.attr & ~kAttrRoot);
        p.keyLength = node.keyLength;
        p.keys = node.keys.substr(static_cast<std::size_t>(from) * static_cast<std::size_t>(node.keyLength),
                                  static_cast<std::size_t>(to - from) * static_cast<std::size_t>(node.keyLength));
        p.recs.assign(node.recs.begin() + from, node.recs.begin() + to);
        if (!node.leaf())
            p.children.assign(node.children.begin() + from, node.children.begin() + to);
        return p;
    };
    Node left, right;
    bool found = false;
    if (appended) {
        left = part(0, count - 1);
        right = part(count - 1, count);
        found = Fits(left) && Fits(right);
    }
    // Tries cuts from the middle outward, for 10 entries 5, 6, 4, 7, 3 and so on. The number of
    // entries that fit a leaf depends on the keys, so equal counts do not ensure that both halves
    // fit.
    for (int delta = 0; !found && delta < count; ++delta) {
        for (int sign : {1, -1}) {
            const int cut = m + sign * delta;
            // Both halves must keep at least one entry, because their greatest keys become parent
            // keys.
            if (cut < 1 || cut >= count)
                continue;
            left = part(0, cut);
            right = part(cut, count);
            if (Fits(left) && Fits(right)) {
                found = true;
                break;
            }
        }
    }
    if (!found)
        return Status::InvalidArgument(Where(node.offset) + ": cannot split node");

    // The left half keeps the old page, so the left neighbour's pointer and the parent's child
    // pointer remain right. Only the new page has to be made known to others.
    left.offset = node.offset;
    left.left = node.left;
    right.offset = m_file->Allocate();
    right.left = node.offset;
    right.right = node.right;
    left.right = right.offset;
    // The halves are moved into Store, so what the parent needs from them is copied beforehand.
    const std::string leftMax(left.key(left.count() - 1));
    const std::uint32_t leftMaxRec = left.recs.back();
    const std::string rightMax(right.key(right.count() - 1));
    const std::uint32_t rightMaxRec = right.recs.back();
    const std::uint32_t rightOffset = right.offset;
    const std::uint32_t oldRight = right.right;

    // Nothing points to the new page yet, so stopping after this write leaves the old tree as it
    // was.
    if (Status s = Store(std::move(right)); !s)
        return s;
    // Splitting the root adds a level. The new root is written before the header names it, so the
    // header does not point to an unwritten page.
    if (level == 0) {
        Node root;
        root.offset = m_file->Allocate();
        root.attr = kAttrRoot;
        root.keyLength = m_keyLength;
        root.Insert(0, leftMax, leftMaxRec, left.offset);
        root.Insert(1, rightMax, rightMaxRec, rightOffset);
        const std::uint32_t rootOffset = root.offset;
        if (Status s = Store(std::move(root)); !s)
            return s;
        if (Status s = SetRoot(rootOffset); !s)
            return s;
        // The leaves now lie one level deeper; the next descent that reaches one through a parent
        // learns the depth anew.
        m_depth = -1;
    } else {
        Node parent = *path[level - 1].node;
        const int j = path[level - 1].index;
        // Lowering the old entry's key and adding the new entry go into one write of the parent
        // when it fits. Otherwise the parent splits in the same way, if need be up to the root.
        parent.Set(j, leftMax, leftMaxRec);
        parent.Insert(j + 1, rightMax, rightMaxRec, rightOffset);
        if (Status s = StoreAt(path, level - 1, std::move(parent)); !s)
            return s;
    }
    // Until this write the old page still holds all its former entries, so stopping earlier loses
    // none of them.
    if (Status s = Store(std::move(left), &path[level].node); !s)
        return s;
    if (oldRight != kNoPage) {
        NodePtr neighbour;
        if (Status s = Load(oldRight, neighbour); !s)
            return s;
        // Cached nodes are shared and must not change, so the neighbour is copied, altered and
        // stored as a new image.
        Node n = *neighbour;
        n.left = rightOffset;
        if (Status s = Store(std::move(n)); !s)
            return s;
    }
    return Status::Ok();
}

// The parent's key for path[level] becomes (key, rec); StoreAt orders the writes by the direction of the change.
Status Tree::SetParentKey(std::vector<Level>& path, std::size_t level, std::string_view key, std::uint32_t rec)
{
    // Needs a level above 0. The change climbs further when the parent's own greatest key no
    // longer equals the key held above it, so changing an entry in the middle of a node usually
    // ends here.
    Node parent = *path[level - 1].node;
    parent.Set(path[level - 1].index, key, rec);
    return StoreAt(path, level - 1, std::move(parent));
}

// Takes an emptied node out of the tree: first its entry in the parent, so that no descent reaches
// it, then the links of its siblings. Its page is neither rewritten nor released here.
Status Tree::RemoveNodeAt(std::vector<Level>& path, std::size_t level)
{
    const NodePtr gone = path[level].node;
    Node parent = *path[level - 1].node;
    parent.Erase(path[level - 1].index);
    if (parent.count() == 0) {
        if (level - 1 == 0) {
            // The last entry of the whole tree is gone. The root becomes an empty leaf on its own
            // page, so the header's root pointer needs no change.
            Node root;
            root.offset = parent.offset;
            root.attr = kAttrRoot | kAttrLeaf;
            root.keyLength = m_keyLength;
            if (Status s = Store(std::move(root), &path[0].node); !s)
                return s;
            m_depth = -1;
        } else if (Status s = RemoveNodeAt(path, level - 1); !s) {
            return s;
        }
    } else {
        // The parent's entry for gone is removed; StoreAt looks at the parent's new greatest key.
        if (Status s = StoreAt(path, level - 1, std::move(parent)); !s)
            return s;
    }
    // With leaves A, B, C and B removed, A gets C as its right sibling, and below C gets A as its
    // left one.
    if (gone->left != kNoPage) {
        NodePtr n;
        if (Status s = Load(gone->left, n); !s)
            return s;
        Node copy = *n;
        copy.right = gone->right;
        if (Status s = Store(std::move(copy)); !s)
            return s;
    }
    if (gone->right != kNoPage) {
        NodePtr n;
        if (Status s = Load(gone->right, n); !s)
            return s;
        Node copy = *n;
        copy.left = gone->left;
        if (Status s = Store(std::move(copy)); !s)
            return s;
    }
    return Status::Ok();
}

Status Tree::Insert(std::string_view key, std::uint32_t rec)
{
    if (static_cast<int>(key.size()) != m_keyLength || rec == 0)
        return Status::InvalidArgument("index key of wrong length");
    Cursor c;
    // The cursor is not settled here: an index equal to the count is a valid place to insert,
    // whereas SettleForward would move on to the next leaf.
    if (Status s = Descend(key, rec, c); !s)
        return s;
    const Level& leaf = c.path.back();
    // Equal keys of different records are allowed; the same pair twice is not, since entries must
    // be in strict order.
    if (leaf.index < leaf.node->count() &&
        Compare(leaf.node->key(leaf.index), leaf.node->recs[static_cast<std::size_t>(leaf.index)], key, rec) == 0)
        return Status::IndexOutOfDate(Where(leaf.node->offset) + ": key of record " + std::to_string(rec) +
                                      " already there");
    Node node = *leaf.node;
    node.Insert(leaf.index, key, rec);
    return StoreAt(c.path, c.path.size() - 1, std::move(node));
}

Status Tree::Remove(std::string_view key, std::uint32_t rec)
{
    Cursor c;
    if (Status s = Descend(key, rec, c); !s)
        return s;
    const Level& leaf = c.path.back();
    // Needs an exact match of key and record number. The parents' key ranges leave one leaf where
    // the pair could be, so no other leaf is searched.
    if (leaf.index >= leaf.node->count() ||
        Compare(leaf.node->key(leaf.index), leaf.node->recs[static_cast<std::size_t>(leaf.index)], key, rec) != 0)
        return Status::IndexOutOfDate(m_file->path() + ": no index key for record " + std::to_string(rec));
    Node node = *leaf.node;
    node.Erase(leaf.index);
    const std::size_t level = c.path.size() - 1;
    // A root that is a leaf may become empty and is stored that way; an emptied leaf below a root
    // is unlinked instead.
    if (node.count() == 0 && level > 0)
        return RemoveNodeAt(c.path, level);
    return StoreAt(c.path, level, std::move(node));
}

} // namespace xbase::cdx
