/*
 * Implements the list: NewDList allocates a header and dlist_init sets it empty, the two insert
 * functions link a new element after or before an existing one, and dlist_remove unlinks one and
 * hands its datum back. dlist_empty, dlist_destroy and FreeDList release elements tail first,
 * passing each datum to the destroy callback. Every operation keeps head, tail and size in step.
 */
#include "common/dlist.h"

#include <cstdlib>

DList *NewDList(DList_Destroy_Callback destroy) {
    DList *list = static_cast<DList *>(malloc(sizeof(DList)));
    if (list) dlist_init(list, destroy);
    return list;
}

void dlist_init(DList *list, DList_Destroy_Callback destroy) {
    list->size = 0;
    list->head = nullptr;
    list->tail = nullptr;
    list->destroy = destroy;
}

static DLElement *new_element(const void *data) {
    DLElement *e = static_cast<DLElement *>(malloc(sizeof(DLElement)));
    if (!e) return nullptr;
    e->prev = nullptr;
    e->next = nullptr;
    // The list stores data untyped; callers get them back as they gave them.
    e->data = const_cast<void *>(data);
    return e;
}

// With an empty list the element argument is not used, so any value, null included, inserts the
// first element.
int dlist_ins_next(DList *list, DLElement *element, const void *data) {
    // A null element names "the front" only while the list is empty.
    if (!element && list->size != 0) return -1;
    DLElement *e = new_element(data);
    if (!e) return -1;
    if (list->size == 0) {
        list->head = e;
        list->tail = e;
    } else {
        e->prev = element;
        e->next = element->next;
        // Inserting after the tail has no successor to relink, so the new element becomes the
        // tail.
        if (element->next)
            element->next->prev = e;
        else
            list->tail = e;
        element->next = e;
    }
    list->size++;
    return 0;
}

int dlist_ins_prev(DList *list, DLElement *element, const void *data) {
    if (!element && list->size != 0) return -1;
    DLElement *e = new_element(data);
    if (!e) return -1;
    if (list->size == 0) {
        list->head = e;
        list->tail = e;
    } else {
        e->next = element;
        e->prev = element->prev;
        if (element->prev)
            element->prev->next = e;
        else
            list->head = e;
        element->prev = e;
    }
    list->size++;
    return 0;
}

int dlist_remove(DList *list, DLElement *element, void **data) {
    // The element must belong to this list and data must point somewhere; the datum is returned,
    // never destroyed.
    if (!element || list->size == 0) return -1;
    *data = element->data;
    if (element == list->head) {
        list->head = element->next;
        if (list->head)
            list->head->prev = nullptr;
        else
            list->tail = nullptr;
    } else {
        // Only the head has a null prev, so a non-head element always has a predecessor to relink.
        element->prev->next = element->next;
        if (element->next)
            element->next->prev = element->prev;
        else
            list->tail = element->prev;
    }
    free(element);
    list->size--;
    return 0;
}

void dlist_empty(DList *list) {
    // Tail first, so appended data are released newest first.
    while (list->size > 0) {
        void *data = nullptr;
        // Data are destroyed only after their element is unlinked.
        if (dlist_remove(list, list->tail, &data) == 0 && list->destroy) list->destroy(data);
    }
}

// Leaves the header empty and without a callback but does not free it, so it suits headers not
// made by NewDList.
void dlist_destroy(DList *list) {
    dlist_empty(list);
    list->head = nullptr;
    list->tail = nullptr;
    list->size = 0;
    list->destroy = nullptr;
}

void FreeDList(DList *list) {
    if (!list) return;
    dlist_empty(list);
    free(list);
}
