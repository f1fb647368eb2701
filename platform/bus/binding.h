// "The current one" of a kind of object (the machine, its DOS, its Windows): what the calls of
// a running program reach. A binding makes an object current for its lifetime and puts the
// previous one back, so bindings nest.
#pragma once

namespace pc {

template <class T> struct Current { static inline thread_local T* bound = nullptr; };

template <class T> class Binding {
  public:
    explicit Binding(T& object) : previous_(Current<T>::bound) { Current<T>::bound = &object; }
    ~Binding() { Current<T>::bound = previous_; }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

  private:
    T* previous_;
};

} // namespace pc
