/*
 * Unit tests for the doubly linked list in common/dlist.h. Each test changes a list through
 * dlist_init, the two insert calls, dlist_remove, dlist_empty, dlist_destroy or
 * NewDList/FreeDList, then runs walk to check both link directions and the size. The callback
 * record_destroy appends every released datum to the shared vector destroyed, so tests can assert
 * which data were released and in what order. The fixture clears that vector in SetUp. Data are
 * pointers into the fixture's array v, so each element's datum is a live int for the whole test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/dlist.h"

namespace {

// Records the data passed to the destroy callback, in call order.
std::vector<int> destroyed;
// Reads data as an int, so every datum given to a list that uses this callback must point at a
// live int.
void record_destroy(void *data) { destroyed.push_back(*static_cast<int *>(data)); }

// Checks every invariant of the list and returns its data head to tail.
std::vector<int> walk(const DList *l) {
    std::vector<int> out;
    const DLElement *prev = nullptr;
    // Forward pass: each element's prev must be the element visited just before it, so the first
    // element's prev must be null.
    for (const DLElement *e = l->head; e; e = e->next) {
        EXPECT_EQ(e->prev, prev);
        out.push_back(*static_cast<int *>(e->data));
        prev = e;
    }
    // After the loop, prev is the last element reached, so it must equal tail; both are null for
    // an empty list.
    EXPECT_EQ(l->tail, prev);
    EXPECT_EQ(static_cast<int>(out.size()), l->size);
    if (l->size == 0) {
        EXPECT_EQ(l->head, nullptr);
        EXPECT_EQ(l->tail, nullptr);
    }
    // Backwards from the tail gives the same elements reversed.
    std::vector<int> back;
    // Inserting each datum at the front turns the backward pass into forward order, so a prev link
    // that skips or repeats an element shows up as a mismatch.
    for (const DLElement *e = l->tail; e; e = e->prev) back.insert(back.begin(), *static_cast<int *>(e->data));
    EXPECT_EQ(back, out);
    return out;
}

// Each test gets a fresh list that uses record_destroy. TearDown destroys it, so data still linked
// at the end also pass through the callback, after the test's own checks.
class DListTest : public ::testing::Test {
protected:
    void SetUp() override {
        destroyed.clear();
        dlist_init(&list, record_destroy);
    }
    void TearDown() override { dlist_destroy(&list); }
    DList list;
    int v[6] = {0, 1, 2, 3, 4, 5};
};

// A null element is accepted only while the list is empty. Once one element exists, both insert
// calls refuse null with -1 and leave the list as it was. The second list, which has no callback,
// shows that ins_prev also accepts null on an empty list.
TEST_F(DListTest, NullElementOnlyAllowedOnEmptyList) {
    EXPECT_EQ(dlist_ins_next(&list, nullptr, &v[1]), 0);
    EXPECT_EQ(walk(&list), (std::vector<int>{1}));
    EXPECT_EQ(dlist_ins_next(&list, nullptr, &v[2]), -1);
    EXPECT_EQ(dlist_ins_prev(&list, nullptr, &v[2]), -1);
    EXPECT_EQ(walk(&list), (std::vector<int>{1}));

    DList other;
    dlist_init(&other, nullptr);
    EXPECT_EQ(dlist_ins_prev(&other, nullptr, &v[3]), 0);
    EXPECT_EQ(walk(&other), (std::vector<int>{3}));
    dlist_destroy(&other);
}

TEST_F(DListTest, NonNullElementOnEmptyListMakesOnlyElement) {
    DLElement stray{nullptr, nullptr, &v[5]};
    // On an empty list the given element is ignored: the datum becomes the only element, and
    // stray's own links stay unset.
    EXPECT_EQ(dlist_ins_next(&list, &stray, &v[1]), 0);
    EXPECT_EQ(walk(&list), (std::vector<int>{1}));
    EXPECT_EQ(stray.next, nullptr);  // the stray element is not linked
}

TEST_F(DListTest, LinksAfterEveryInsert) {
    // Each insert targets a different spot: after the tail, before the head, in the middle and
    // before the tail. For example, ins_prev on head->next (2) in 1,2,3,5,4 gives 1,0,2,3,5,4.
    ASSERT_EQ(dlist_ins_next(&list, list.tail, &v[2]), 0);
    EXPECT_EQ(walk(&list), (std::vector<int>{2}));
    ASSERT_EQ(dlist_ins_prev(&list, list.head, &v[1]), 0);  // new head
    EXPECT_EQ(walk(&list), (std::vector<int>{1, 2}));
    ASSERT_EQ(dlist_ins_next(&list, list.tail, &v[4]), 0);  // new tail
    EXPECT_EQ(walk(&list), (std::vector<int>{1, 2, 4}));
    ASSERT_EQ(dlist_ins_next(&list, list.head->next, &v[3]), 0);  // middle
    EXPECT_EQ(walk(&list), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(dlist_ins_prev(&list, list.tail, &v[5]), 0);  // before tail
    EXPECT_EQ(walk(&list), (std::vector<int>{1, 2, 3, 5, 4}));
    ASSERT_EQ(dlist_ins_prev(&list, list.head->next, &v[0]), 0);
    EXPECT_EQ(walk(&list), (std::vector<int>{1, 0, 2, 3, 5, 4}));
}

TEST_F(DListTest, LinksAfterEveryRemove) {
    for (int i = 1; i <= 5; i++) ASSERT_EQ(dlist_ins_next(&list, list.tail, &v[i]), 0);
    void *data = nullptr;
    // Removes the middle, tail, head, head of two and sole element in turn. Each time it checks
    // the datum handed back through the out-parameter and rechecks the links.
    ASSERT_EQ(dlist_remove(&list, list.head->next->next, &data), 0);  // middle
    EXPECT_EQ(data, &v[3]);
    EXPECT_EQ(walk(&list), (std::vector<int>{1, 2, 4, 5}));
    ASSERT_EQ(dlist_remove(&list, list.tail, &data), 0);
    EXPECT_EQ(data, &v[5]);
    EXPECT_EQ(walk(&list), (std::vector<int>{1, 2, 4}));
    ASSERT_EQ(dlist_remove(&list, list.head, &data), 0);
    EXPECT_EQ(data, &v[1]);
    EXPECT_EQ(walk(&list), (std::vector<int>{2, 4}));
    ASSERT_EQ(dlist_remove(&list, list.head, &data), 0);  // head of two
    EXPECT_EQ(walk(&list), (std::vector<int>{4}));
    EXPECT_EQ(list.head, list.tail);
    ASSERT_EQ(dlist_remove(&list, list.head, &data), 0);  // only element
    EXPECT_EQ(data, &v[4]);
    EXPECT_EQ(walk(&list), (std::vector<int>{}));
    EXPECT_TRUE(destroyed.empty()) << "remove must never call destroy";
}

// Removing null from a filled list, or any element from an empty list, returns -1 and writes
// neither data nor size.
TEST_F(DListTest, RemoveFailuresLeaveOutputUntouched) {
    void *data = &v[0];
    EXPECT_EQ(dlist_remove(&list, nullptr, &data), -1);
    ASSERT_EQ(dlist_ins_next(&list, nullptr, &v[1]), 0);
    EXPECT_EQ(dlist_remove(&list, nullptr, &data), -1);
    EXPECT_EQ(data, &v[0]);
    EXPECT_EQ(list.size, 1);
    DList empty;
    dlist_init(&empty, record_destroy);
    DLElement stray{nullptr, nullptr, &v[5]};
    EXPECT_EQ(dlist_remove(&empty, &stray, &data), -1);
    EXPECT_EQ(data, &v[0]);
    EXPECT_TRUE(destroyed.empty());
}

TEST_F(DListTest, EmptyReleasesTailFirst) {
    for (int i = 1; i <= 3; i++) ASSERT_EQ(dlist_ins_next(&list, list.tail, &v[i]), 0);
    // Inserted 1,2,3, so releasing from the tail back to the head makes destroy see 3,2,1.
    dlist_empty(&list);
    EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(walk(&list), (std::vector<int>{}));
    EXPECT_EQ(list.destroy, record_destroy);  // empty keeps the callback
}

TEST_F(DListTest, DestroyClearsCallback) {
    ASSERT_EQ(dlist_ins_next(&list, list.tail, &v[1]), 0);
    // After dlist_destroy the callback is null, so the list can still be used, but the element
    // added afterwards is unlinked by dlist_empty without reaching record_destroy.
    dlist_destroy(&list);
    EXPECT_EQ(destroyed, (std::vector<int>{1}));
    EXPECT_EQ(list.destroy, nullptr);
    ASSERT_EQ(dlist_ins_next(&list, list.tail, &v[2]), 0);
    dlist_empty(&list);
    EXPECT_EQ(destroyed, (std::vector<int>{1}));  // nothing more released
}

TEST(DListHeap, NewAndFree) {
    destroyed.clear();
    FreeDList(nullptr);  // must be harmless
    // NewDList gives a heap list set up like dlist_init, and FreeDList releases from the tail
    // first (8, then 7). a and b are static so they outlive the list.
    DList *l = NewDList(record_destroy);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->size, 0);
    EXPECT_EQ(l->head, nullptr);
    EXPECT_EQ(l->tail, nullptr);
    EXPECT_EQ(l->destroy, record_destroy);
    static int a = 7, b = 8;
    ASSERT_EQ(dlist_ins_next(l, l->tail, &a), 0);
    ASSERT_EQ(dlist_ins_next(l, l->tail, &b), 0);
    FreeDList(l);
    EXPECT_EQ(destroyed, (std::vector<int>{8, 7}));
}

}  // namespace
