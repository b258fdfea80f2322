$Section
