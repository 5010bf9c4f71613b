// XML node and element interfaces over the engine.
