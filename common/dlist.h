// Doubly linked list of untyped pointers.
//
// The list owns its elements. Data belong to the caller unless a destroy
// callback is set, in which case emptying the list passes every datum to it
// (tail first). dlist_remove hands the datum back and never calls destroy.
// Walk a list from `head` through `next`; there is no iterator.
// Errors are returned as -1 (or null); nothing is printed.
#ifndef TICKBOARD_DLIST_H
#define TICKBOARD_DLIST_H

typedef void (*DList_Destroy_Callback)(void *data);

typedef struct udtDLElement {
    struct udtDLElement *prev;  // null at the head
    struct udtDLElement *next;  // null at the tail
    void *data;                 // caller's datum, never looked into
} DLElement;

typedef struct udtDList {
    DLElement *head;
    DLElement *tail;
    int size;
    DList_Destroy_Callback destroy;  // null: data are left alone
} DList;

DList *NewDList(DList_Destroy_Callback destroy);  // null on allocation failure
void dlist_init(DList *list, DList_Destroy_Callback destroy);
int dlist_ins_next(DList *list, DLElement *element, const void *data);
int dlist_ins_prev(DList *list, DLElement *element, const void *data);
int dlist_remove(DList *list, DLElement *element, void **data);
void dlist_empty(DList *list);
void dlist_destroy(DList *list);
void FreeDList(DList *list);  // for records from NewDList; null is ignored

#endif
